#pragma once
// The Enhance window drawn with sample content into PNG files ("--render-enhance <ask> <out>
// [pictures] [norun]"): as it first looks, folded into its pill, with a picture under the
// pointer, with a picture shown large and, after a real rewrite, with the answer. Each is
// written at one and at two pixels per point (<out>-<name>.png and <out>-<name>@2x.png), in
// the light look or, with "--dark", the dark one. The window manager's title bar is not part
// of the pictures: on this desktop it is the window manager's to draw.
#include <QString>
#include <QStringList>
#include <functional>

namespace EnhanceRender {

struct Options {
    QString ask;
    QString out; // the prefix of every file
    int pictures = 1;
    bool run = true;
    bool dark = false;
    bool siteDemo = false; // ZEPHLE_SITE_DEMO: deploy scenes instead of plain cards
};

// The note of sample picture `i` and the canned rewrite shown without a run.
QString demoNote(int i);
QString cannedResult();

// Renders into files and prints the answer line after a run; `wait(ms)` turns the main loop.
// Answers the files written.
QStringList render(const Options& o, const std::function<void(qint64 ms)>& wait,
                   const std::function<void(const QString&)>& print);

} // namespace EnhanceRender
