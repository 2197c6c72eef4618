#pragma once
// Pictures of the screen. Completions run once on the GUI thread, never inside the call; an
// exit status of 0 means the PNG was written, 1 that nothing was.
#include "platform/geometry.h"

#include <QByteArray>
class QImage;
#include <QString>
#include <functional>
#include <optional>

namespace platform {

class Capture {
public:
    virtual ~Capture() = default;
    // A rectangle of the screens in top-left points.
    virtual void rect(const AxRect& area, const QString& pngPath, std::function<void(int exit)> done) = 0;
    // One window of the window list, by number, without its shadow.
    virtual void window(quint64 number, const QString& pngPath, std::function<void(int exit)> done) = 0;
    // The screens under `area` as PNG bytes, at most `maxWidth` pixels wide; `excludeOwn` leaves
    // our floating windows out. None when the platform cannot capture.
    virtual void display(const AxRect& area, int maxWidth, bool excludeOwn,
                         std::function<void(std::optional<QByteArray> png)> done)
        = 0;
    // The screens under `area` as they are now, at their highest scale, in the call; a null
    // image when the platform cannot capture or may not.
    virtual QImage now(const AxRect& area) = 0;
    // Why the last rect() wrote no picture and what mends it, in words for the person; empty
    // after one that wrote its picture, or where nothing more is known.
    virtual QString whyNoPicture() const { return {}; }
};

} // namespace platform
