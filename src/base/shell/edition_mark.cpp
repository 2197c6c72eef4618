/*
 * Draws two black marks as vector shapes and picks one by edition: mossby gets the card and pen,
 * any other edition the factory. Each draw() fits a fixed design box, centred, into the rectangle,
 * restores the painter's state afterwards and returns false for a null or inactive painter. The
 * image() functions run draw() on a transparent square. The card and pen mark erases pixels as it
 * goes, so it belongs on a surface with an alpha channel and takes away whatever was already
 * painted there.
 */
#include "base/shell/edition_mark.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

QImage blankImage(qreal side, qreal scale)
{
    // At least one pixel, since an image of size zero is null and cannot be painted on. A side of
    // 18 at scale 1.5 gives 27 pixels.
    const int px = std::max(1, int(std::lround(side * scale)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // With the ratio set, painting uses logical units, so callers draw into 0 to side whatever the
    // scale.
    img.setDevicePixelRatio(scale);
    return img;
}

bool usable(QPainter* p) { return p && p->isActive(); }

} // namespace

QPainterPath FactoryShape::path(const QRectF& r) const
{
    // The shorter side sets the unit, which keeps the proportions. A 36 by 54 rectangle gives u =
    // 2 and a 36-point square that starts 9 points below the top.
    const qreal u = std::min(r.width(), r.height()) / 18.0;
    const qreal ox = r.center().x() - 9 * u;
    const qreal oy = r.center().y() - 9 * u;
    const auto at = [&](qreal x, qreal y) { return QPointF(ox + x * u, oy + y * u); };

    static constexpr qreal outline[][2] = {
        {1.5, 16.5}, {1.5, 6},    {5.1, 9.2}, {5.1, 6},  {8.7, 9.2},
        {8.7, 6},    {12.3, 9.2}, {12.3, 2},  {15.3, 2}, {15.3, 16.5},
    };
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.moveTo(at(outline[0][0], outline[0][1]));
    for (size_t i = 1; i < std::size(outline); ++i)
        body.lineTo(at(outline[i][0], outline[i][1]));
    body.closeSubpath();

    // The door reaches below the ground line, so only its upper corners are rounded and the
    // wall has no sliver under it.
    QPainterPath door;
    door.setFillRule(Qt::WindingFill);
    door.addRoundedRect(QRectF(at(7.2, 12), QSizeF(2.8 * u, 6 * u)), 1.2 * u, 1.2 * u);

    QPainterPath result = body.subtracted(door);
    // The door cuts through the base line, so it is a notch in the outline and not an enclosed
    // hole; winding fill therefore leaves it open.
    result.setFillRule(Qt::WindingFill);
    return result;
}

namespace FactoryMark {

bool draw(QPainter* p, const QRectF& rect)
{
    if (!usable(p))
        return false;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0));
    p->drawPath(FactoryShape().path(rect));
    p->restore();
    return true;
}

QImage image(qreal side, qreal scale)
{
    QImage img = blankImage(side, scale);
    QPainter p(&img);
    draw(&p, QRectF(0, 0, side, side));
    return img;
}

const QImage& menuBar()
{
    static const QImage img = image(18, 1);
    return img;
}

} // namespace FactoryMark

namespace MossbyMark {

bool draw(QPainter* p, const QRectF& r)
{
    if (!usable(p))
        return false;
    // The artwork box, in artwork units: (176, 222), 684 × 635, centred at (518, 539.5).
    const qreal s = std::min(r.width() / 684.0, r.height() / 635.0);

    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->translate(r.center().x() - 518 * s, r.center().y() - 539.5 * s);
    p->scale(s, s);

    const QColor black(0, 0, 0);
    QPen line(black);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    const auto stroke = [&](qreal width) {
        // The helpers change the painter's pen and brush, so one must be called again whenever the
        // drawing switches between outline and solid.
        line.setWidthF(width);
        p->setPen(line);
        p->setBrush(Qt::NoBrush);
    };
    const auto fill = [&] {
        p->setPen(Qt::NoPen);
        p->setBrush(black);
    };

    // The card, tilted a little to the left.
    p->save();
    p->translate(450, 540);
    p->rotate(-6);
    QPainterPath card;
    card.addRoundedRect(QRectF(-220, -270, 440, 540), 60, 60);
    stroke(58);
    p->drawPath(card);
    // The band across the top follows the card's rounded corners. Filling the intersection
    // rather than clipping keeps its edges smooth: a raster clip is not antialiased.
    QPainterPath band;
    band.addRect(QRectF(-220, -270, 440, 130));
    fill();
    p->drawPath(card.intersected(band));
    stroke(48);
    p->drawLine(QPointF(-125, -35), QPointF(125, -35));
    QPainterPath signature(QPointF(-140, 130));
    signature.cubicTo(QPointF(-110, 60), QPointF(-70, 180), QPointF(-40, 120));
    signature.cubicTo(QPointF(-10, 60), QPointF(20, 170), QPointF(50, 110));
    p->drawPath(signature);
    p->restore();

    // The pen, laid across the card's right edge with a clear margin cut around it.
    p->save();
    p->translate(586, 652);
    p->rotate(34);
    p->scale(0.6, 0.6);
    QPainterPath pen;
    pen.setFillRule(Qt::WindingFill);
    pen.moveTo(-118, -490);
    pen.lineTo(118, -490);
    pen.cubicTo(QPointF(140, -320), QPointF(52, -110), QPointF(0, 0));
    pen.cubicTo(QPointF(-52, -110), QPointF(-140, -320), QPointF(-118, -490));
    pen.closeSubpath();
    // This rectangle overlaps the nib's top between -490 and -470. Winding fill joins the two,
    // where odd-even fill would leave that strip empty.
    pen.addRect(QRectF(-100, -660, 200, 190));

    // Order matters here: the margin is erased first, then the pen is filled inside it. The 120
    // stroke reaches 60 units beyond the outline, which the 0.6 scale makes 36 artwork units.
    p->setCompositionMode(QPainter::CompositionMode_Clear);
    stroke(120);
    p->drawPath(pen);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    fill();
    p->drawPath(pen);
    // Clear mode ignores the colour and removes what the shape covers: a band over the joint, then
    // a slit along the nib.
    p->setCompositionMode(QPainter::CompositionMode_Clear);
    fill();
    p->drawRect(QRectF(-140, -500, 280, 36));
    stroke(52);
    p->drawLine(QPointF(0, -330), QPointF(0, -60));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->restore();

    p->restore();
    return true;
}

QImage image(qreal size, qreal scale)
{
    QImage img = blankImage(size, scale);
    QPainter p(&img);
    draw(&p, QRectF(0, 0, size, size));
    return img;
}

const QImage& menuBar()
{
    static const QImage img = image(18, 1);
    return img;
}

} // namespace MossbyMark

namespace EditionMark {

bool draw(Flavor edition, QPainter* painter, const QRectF& rect)
{
    return edition == Flavor::mossby ? MossbyMark::draw(painter, rect) : FactoryMark::draw(painter, rect);
}

QImage image(Flavor edition, qreal side, qreal scale)
{
    return edition == Flavor::mossby ? MossbyMark::image(side, scale) : FactoryMark::image(side, scale);
}

} // namespace EditionMark
