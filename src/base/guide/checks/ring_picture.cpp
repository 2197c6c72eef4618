/*
 * Paints numbered rings over a picture that is already in the painter. draw() goes through the
 * steps in order, gets the pixel rectangle from ringRect(), and keeps the targets it has met so
 * that a repeated one can be treated differently. The painter gets its own state back at the end.
 */
#include "base/guide/checks/ring_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace Guide {

QRectF RingPicture::ringRect(const platform::AxRect& target, const platform::AxRect& shown, double scale)
{
    // At scale 2, a 50 × 20 control at (110, 60) in a region starting at (100, 50) becomes (20,
    // 20, 100, 40), and (12, 14, 116, 52) once grown.
    const QRectF r(scale * (target.minX() - shown.minX()), scale * (target.minY() - shown.minY()), scale * target.width,
                   scale * target.height);
    return r.adjusted(-4 * scale, -3 * scale, 4 * scale, 3 * scale);
}

void RingPicture::draw(QPainter& p, const QList<GuideStep>& steps, const platform::AxRect& shown, double scale) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QList<platform::AxRect> ringed;
    for (const GuideStep& step : steps) {
        if (!step.target)
            continue;
        const QRectF r = ringRect(*step.target, shown, scale);
        const QColor ink = step.kind == GuideStep::Kind::see ? info : ring;
        // Asked before this step's target is added below; afterwards the answer would be yes for
        // every step.
        const bool again = ringed.contains(*step.target);
        if (!again || ringEvery) {
            QPainterPath outline;
            outline.addRoundedRect(r, 10 * scale, 10 * scale);
            p.strokePath(outline, QPen(ink, 4 * scale));
        }
        ringed << *step.target;
        const QPointF centre
            = again ? r.topRight() + QPointF(-2 * scale, 2 * scale) : r.topLeft() + QPointF(2 * scale, 2 * scale);
        const double radius = 13 * scale;
        const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        p.setPen(outlinedDisc ? QPen(Qt::white, 2 * scale) : QPen(Qt::NoPen));
        p.setBrush(ink);
        p.drawEllipse(disc);
        QFont font = p.font();
        font.setBold(true);
        // Qt wants a pixel size above 0, and a scale of 0.05 would round down to 0.
        font.setPixelSize(qMax(1, int(15 * scale)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(disc, Qt::AlignCenter, QString::number(step.id));
    }
    p.restore();
}

} // namespace Guide
