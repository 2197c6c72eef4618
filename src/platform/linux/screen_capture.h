#pragma once
// Captures through QScreen: each screen a rectangle touches is grabbed and the parts are put
// together at device pixels. Only an X11 session lets a client read the screen; elsewhere every
// capture ends with status 1 (or none) and says so once.
#include "platform/capture.h"

#include <QImage>
#include <atomic>
#include <functional>

namespace platform::lnx {

class ScreenCapture final : public Capture {
public:
    // `allowed` tells whether the screen may be read; by default: the Qt platform is X11.
    explicit ScreenCapture(std::function<bool()> allowed = {});

    void rect(const AxRect& area, const QString& pngPath, std::function<void(int exit)> done) override;
    void window(quint64 number, const QString& pngPath, std::function<void(int exit)> done) override;
    void display(const AxRect& area, int maxWidth, bool excludeOwn,
                 std::function<void(std::optional<QByteArray> png)> done) override;
    QImage now(const AxRect& area) override;

    // The screens under a rectangle of top-left points, at the highest scale among them; a
    // null image when no screen lies under it.
    static QImage grab(const AxRect& area);

private:
    bool allowed();
    std::function<bool()> allowed_;
    std::atomic_flag told_;
};

} // namespace platform::lnx
