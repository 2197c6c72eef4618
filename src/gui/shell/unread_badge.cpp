/*
 * Paints a filled red circle in a fixed-size widget that carries a tooltip.
 */
#include "gui/shell/unread_badge.h"

#include "base/look/palette.h"
#include "base/look/palette_shapes.h"

#include <QPainter>

UnreadBadge::UnreadBadge(double size, QWidget* parent) : QWidget(parent), size_(size)
{
    // Rounded up so a fractional dot is not clipped: size 7.5 gets an 8 pixel widget, painted 7.5
    // across.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(Shapes::unreadHelp());
}

void UnreadBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::red().in(palette()));
    p.drawEllipse(QRectF(0, 0, size_, size_));
}
