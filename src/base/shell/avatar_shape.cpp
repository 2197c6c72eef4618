#include "base/shell/avatar_shape.h"

#include <cmath>
#include <numbers>

namespace {

// Design units to the rectangle's points.
struct Grid {
    QRectF rect;
    double u() const { return rect.width() / 512.0; }
    QPointF at(double x, double y) const { return {rect.left() + x * u(), rect.top() + y * u()}; }
    QRectF box(double x, double y, double w, double h) const { return {at(x, y), QSizeF(w * u(), h * u())}; }
};

// A four-point sparkle: four quadratic curves through its points, pinched towards the centre.
void sparkle(QPainterPath& p, const Grid& g, double cx, double cy, double r)
{
    constexpr double k = 0.18;
    p.moveTo(g.at(cx, cy - r));
    p.quadTo(g.at(cx + k * r, cy - k * r), g.at(cx + r, cy));
    p.quadTo(g.at(cx + k * r, cy + k * r), g.at(cx, cy + r));
    p.quadTo(g.at(cx - k * r, cy + k * r), g.at(cx - r, cy));
    p.quadTo(g.at(cx - k * r, cy - k * r), g.at(cx, cy - r));
}

QPainterPath leaf(const Grid& g)
{
    QPainterPath blade;
    blade.moveTo(g.at(140, 380));
    blade.cubicTo(g.at(120, 220), g.at(240, 120), g.at(380, 130));
    blade.cubicTo(g.at(400, 280), g.at(290, 400), g.at(140, 380));
    QPainterPath vein;
    vein.moveTo(g.at(150, 370));
    vein.quadTo(g.at(260, 250), g.at(350, 165));
    QPainterPathStroker stroker;
    stroker.setWidth(14 * g.u());
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    // The vein shows in the background colour. The difference keeps the fill rule Qt's area
    // operations give it: a hole is an inner outline that winding would fill again.
    return blade.subtracted(stroker.createStroke(vein));
}

QPainterPath star(const Grid& g)
{
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? 175 : 73.5;
        const QPointF v = g.at(256 + radius * std::cos(angle), 270 + radius * std::sin(angle));
        if (i == 0)
            p.moveTo(v);
        else
            p.lineTo(v);
    }
    p.closeSubpath();
    p.setFillRule(Qt::WindingFill);
    return p;
}

QPainterPath moon(const Grid& g)
{
    QPainterPath disc, bite;
    disc.addEllipse(g.box(110, 110, 280, 280));
    bite.addEllipse(g.box(190, 70, 260, 260));
    QPainterPath p = disc.subtracted(bite);
    QPainterPath spark;
    sparkle(spark, g, 390, 150, 48);
    // The sparkle overlaps nothing, so the difference's own fill rule serves it too.
    p.addPath(spark);
    return p;
}

QPainterPath sparkles(const Grid& g)
{
    QPainterPath p;
    sparkle(p, g, 225, 290, 130);
    sparkle(p, g, 370, 160, 62);
    sparkle(p, g, 370, 380, 40);
    p.setFillRule(Qt::WindingFill);
    return p;
}

} // namespace

QPainterPath AvatarShape::path(const QRectF& rect) const
{
    const Grid g{rect};
    switch (look) {
    case 1:
        return leaf(g);
    case 2:
        return star(g);
    case 3:
        return moon(g);
    default:
        return sparkles(g);
    }
}
