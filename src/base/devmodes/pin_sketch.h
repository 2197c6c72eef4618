#pragma once
// The documentation's sketches of where the dock's panel stands beside the Claude window: four
// windows on a 1440 × 900 point screen (origin bottom-left, y up) and the panel's pin offset
// from the window's top. The panel is held between the window's top and its bottom plus the
// panel's height, as the real dock holds it.
#include <QList>
#include <QRectF>
#include <QString>

namespace PinSketch {

inline constexpr double screenWidth = 1440;
inline constexpr double screenHeight = 900;
inline constexpr double panelWidth = 222;
inline constexpr double panelHeight = 520;
inline constexpr double canvasWidth = 288;
inline constexpr double canvasHeight = 180;

struct Row {
    QString title;
    QRectF window; // x, y (bottom), width, height in screen points
    double offset; // the panel's top below the window's top, negative downward
};
const QList<Row>& rows();

// The panel's rectangle in screen points (x, bottom y, width, height).
QRectF panel(const QRectF& window, double offset);
// A screen rectangle in a canvas `width` wide, y turned downward.
QRectF onCanvas(const QRectF& screen, double width);

} // namespace PinSketch
