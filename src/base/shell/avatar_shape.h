#pragma once
// The white emblem of a persona look, drawn on a 512-unit design grid scaled by the width of the
// rectangle it is drawn in (the height is not used).
#include <QPainterPath>
#include <QRectF>

struct AvatarShape {
    int look = 0; // 1 leaf, 2 star, 3 moon and sparkle; anything else three sparkles

    QPainterPath path(const QRectF& rect) const;
};
