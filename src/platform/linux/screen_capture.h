#pragma once
// Captures through QScreen: each screen a rectangle touches is grabbed and the parts are put
// together at device pixels. Only an X11 session lets a client read the screen; a Wayland
// session's pictures come from a shooter (the desktop's Screenshot portal) that takes the
// whole desktop later, cut here to the rectangle. Without either every capture ends with
// status 1 (or none) and says so once.
#include "platform/capture.h"

#include <QImage>
#include <atomic>
#include <functional>

namespace platform::lnx {

class ScreenCapture final : public Capture {
public:
    // `allowed` tells whether the screen may be read; by default: the Qt platform is X11.
    explicit ScreenCapture(std::function<bool()> allowed = {});
    // The whole desktop, answered later: the picture, or a null one with why.
    using Shot = std::function<void(QImage whole, QString why)>;
    using Shooter = std::function<void(Shot done)>;
    // Pictures through a shooter instead of reading the screen.
    explicit ScreenCapture(Shooter shooter);

    void rect(const AxRect& area, const QString& pngPath, std::function<void(int exit)> done) override;
    void window(quint64 number, const QString& pngPath, std::function<void(int exit)> done) override;
    void display(const AxRect& area, int maxWidth, bool excludeOwn,
                 std::function<void(std::optional<QByteArray> png)> done) override;
    QImage now(const AxRect& area) override;
    QString whyNoPicture() const override { return why_; }

    // The screens under a rectangle of top-left points, at the highest scale among them; a
    // null image when no screen lies under it.
    static QImage grab(const AxRect& area);
    // The part of a picture of the whole desktop (every screen's points, at one scale) under a
    // rectangle; a null image when it lies outside.
    static QImage cut(const QImage& whole, const AxRect& area);

private:
    bool allowed();
    // The picture under `area` from a shooter of the whole desktop; with why when it is null.
    static void picture(const Shooter& shooter, const AxRect& area, Shot done);
    std::function<bool()> allowed_;
    Shooter shooter_;
    QString why_;
    std::atomic_flag told_;
    std::atomic_flag toldNow_;
};

} // namespace platform::lnx
