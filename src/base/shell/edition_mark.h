#pragma once
// The small monochrome marks of the tray item, drawn in code: a factory for the full and the
// team editions, a letter card with a fountain pen for the public one. Both are drawn in
// opaque black on a transparent ground (a template: whoever shows them tints them), in a y-down
// space, and can be drawn at any size so they stay sharp at every scale.
#include "base/shell/flavor.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The factory's outline: a sawtooth roof of three teeth, a tower and a door cut out at the
// ground, on an 18 by 18 grid centred in the rectangle.
struct FactoryShape {
    QPainterPath path(const QRectF& rect) const;
};

namespace FactoryMark {
// Fills the factory into `rect`; false, drawing nothing, without an active painter. The
// painter's state is left as it was.
bool draw(QPainter* painter, const QRectF& rect);
// A template image of side × side points at `scale` device pixels per point.
QImage image(qreal side = 18, qreal scale = 1);
// The 18 by 18 point mark, made once.
const QImage& menuBar();
} // namespace FactoryMark

namespace MossbyMark {
// Draws the card and pen fitted into `rect`; false, drawing nothing, without an active
// painter. The painter's state is left as it was.
bool draw(QPainter* painter, const QRectF& rect);
// A square template image of size × size points at `scale` device pixels per point.
QImage image(qreal size, qreal scale = 1);
// image(18), made once.
const QImage& menuBar();
} // namespace MossbyMark

namespace EditionMark {
// The mark the tray shows in an edition: the pen in the public edition, the factory otherwise.
bool draw(Flavor edition, QPainter* painter, const QRectF& rect);
QImage image(Flavor edition, qreal side, qreal scale = 1);
} // namespace EditionMark
