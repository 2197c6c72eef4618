/*
 * Draws a small pin symbol in a row's frame when the row is pinned and otherwise leaves the
 * painter untouched.
 */
#include "gui/history/pin_mark.h"

#include "base/look/palette.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QRect>
#include <QWidget>

namespace PinMark {

void paint(QPainter& painter, const QRect& frame, bool on, const QWidget* widget)
{
    if (!on)
        return;
    const int side = 10;
    const QPixmap pin
        = Look::symbolPixmap(QStringLiteral("pin.fill"), Palette::red().in(widget->palette()), side, widget);
    // Centred across the frame: with 12 points, (12 - 10) / 2 leaves 1 on each side.
    painter.drawPixmap(QRect(frame.left() + (frame.width() - side) / 2, frame.top(), side, side), pin);
}

} // namespace PinMark
