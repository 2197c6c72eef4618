#pragma once
// The documentation's pictures: one named window, panel or sheet drawn off screen over the
// live state of this machine (the data home, the engine's answers, the settings) and written as
// a PNG. Nothing is seeded: a window with no data is drawn as it then shows. The one exception
// is the Welcome, drawn as an X11 session with the desktop's accessibility off shows it, since
// off screen there is no session to ask. The picture is never put on screen.
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

namespace Rendering {

struct Options {
    // Runs the main run loop this many milliseconds, so work the models started lands first.
    std::function<void(int ms)> wait;
    // Tests shorten every settle time by this factor; the renderer itself waits them whole.
    double settleScale = 1;
    // Called with the view just after it was drawn, before it is taken down.
    std::function<void(const QWidget& view)> drawn;
};

// The picture `name` names (see PictureCatalogue); null when it could not be drawn.
QImage draw(const QString& name, const Options& options);
// Draws `name` and writes it to `path` as it is given (no folder made, no extension added),
// replacing a file there. Says nothing either way: a missing file is the only sign of a failure.
void write(const QString& name, const QString& path, const Options& options);

} // namespace Rendering
