#include "gui/shell/card_painting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace CardPainting {

namespace {
// Rows where a corner bends have several spans each, the rest three at most (the two edges and
// the inside): both kinds of band stay under the count Qt splits.
constexpr int cornerBand = 8;
constexpr int straightBand = 30;
} // namespace

void paint(QPainter& p, const Card& card, const QRect& area)
{
    const QRect bounds = card.shape.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect rows = area.intersected(bounds);
    if (rows.isEmpty())
        return;
    QPainterPath shape;
    shape.addRoundedRect(card.shape, card.radius, card.radius);
    QPainterPath stripe;
    if (card.stripeWidth > 0) {
        QPainterPath band;
        band.addRect(QRectF(card.shape.left(), card.shape.top(), card.stripeWidth, card.shape.height()));
        stripe = shape.intersected(band);
    }
    const int corner = int(std::ceil(card.radius)) + 1;
    const int straightFrom = bounds.top() + corner;
    const int straightTo = bounds.bottom() + 1 - corner;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen edge(card.edge, card.edgeWidth);
    for (int y = rows.top(); y <= rows.bottom();) {
        int h = cornerBand;
        if (y >= straightFrom && y < straightTo)
            h = std::min(straightBand, straightTo - y);
        h = std::min(h, rows.bottom() + 1 - y);
        p.setClipRect(QRect(rows.left(), y, rows.width(), h));
        p.fillPath(shape, card.fill);
        if (!stripe.isEmpty())
            p.fillPath(stripe, card.stripe);
        p.strokePath(shape, edge);
        y += h;
    }
    p.restore();
}

} // namespace CardPainting
