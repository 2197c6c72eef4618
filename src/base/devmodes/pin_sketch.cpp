/*
 * Places the panel beside a sample window in screen points, then scales and flips rectangles for a
 * canvas that counts y downward.
 */
#include "base/devmodes/pin_sketch.h"

#include <algorithm>

namespace PinSketch {

const QList<Row>& rows()
{
    static const QList<Row> r{
        {QStringLiteral("pinned at the top"), QRectF(80, 60, 900, 780), 0},
        {QStringLiteral("pinned in the middle"), QRectF(80, 60, 900, 780), -160},
        {QStringLiteral("dragged to the bottom"), QRectF(80, 60, 900, 780), -700},
        {QStringLiteral("middle, then Claude resized"), QRectF(200, 260, 760, 560), -160},
    };
    return r;
}

QRectF panel(const QRectF& window, double offset)
{
    const double top = window.y() + window.height();
    const double bottom = window.y();
    // In the last row the top is 820 and the lowest panel top 780, so an offset of -160, asking
    // for 660, gives 780. The inner min keeps a window shorter than the panel from pushing it
    // above the window's top.
    const double panelTop = std::min(top, std::max(top + offset, std::min(bottom + panelHeight, top)));
    return QRectF(window.x() + window.width() + 8, panelTop - panelHeight, panelWidth, panelHeight);
}

QRectF onCanvas(const QRectF& r, double width)
{
    const double k = width / screenWidth;
    // The flip starts from the upper edge: at width 288 the scale is 0.2, and an upper edge of 840
    // lands at 0.2 * (900 - 840) = 12.
    return QRectF(k * r.x(), k * (screenHeight - (r.y() + r.height())), k * r.width(), k * r.height());
}

} // namespace PinSketch
