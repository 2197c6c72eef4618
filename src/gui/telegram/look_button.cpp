/*
 * Draws a look from Marlo::looks() as a checkable square button. The index given at construction
 * picks the look for both the labels and the painting, and the checked and focus states decide the
 * ring around the tile.
 */
#include "gui/telegram/look_button.h"

#include "base/shell/marlo_avatar.h"
#include "gui/shell/icon_tile.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

LookButton::LookButton(int look, QWidget* parent) : QAbstractButton(parent), look_(look)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    const MarloLook& l = Marlo::looks().value(look);
    setObjectName(QStringLiteral("look:") + l.symbol);
    setAccessibleName(l.colorName);
    setToolTip(l.colorName);
    setFixedSize(sizeHint());
}

QSize LookButton::sizeHint() const
{
    // The ring's width is rounded up to whole points: 28 + 2 * (3 + 3) gives a side of 40.
    const int side = tile + 2 * (gap + int(std::ceil(ring)));
    return {side, side};
}

void LookButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QRectF tileRect(box.center() - QPointF(tile / 2.0, tile / 2.0), QSizeF(tile, tile));
    const MarloLook& l = Marlo::looks().value(look_);
    IconTile::paint(p, tileRect, l.symbol, l.color);
    // Being checked wins over having focus: a checked button gets the full ring either way, and
    // focus alone gets the thin, faint one.
    if (isChecked() || hasFocus()) {
        QColor accent = palette().color(QPalette::Highlight);
        if (!isChecked())
            accent.setAlphaF(0.45); // the keyboard's place, fainter than the choice
        QPen pen(accent, isChecked() ? ring : 1.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen is centred on this path. In a widget of 40 the path runs from 3 to 37, so the
        // pen of 2.5 reaches 1.75 and 38.25 and is not cut off at the edge.
        const QRectF around = tileRect.adjusted(-gap, -gap, gap, gap);
        p.drawRoundedRect(around, 8, 8);
    }
}
