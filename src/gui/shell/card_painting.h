#pragma once
// The rounded cards of the report lists: the fill, an optional stripe along the leading edge and
// the hairline edge, drawn in bands of a few rows. Qt's raster engine hands every fill of more
// than about a hundred spans (a smooth shape's rows, a few spans each) to its thread pool and
// waits for it; on a busy machine that wait was most of a window's paint, more than the fill
// itself. A band's fill stays on this thread, and what is drawn is the same: each pixel's cover
// comes from the shape alone.
#include <QColor>
#include <QRect>
#include <QRectF>

class QPainter;

namespace CardPainting {

struct Card {
    QRectF shape;          // the card's rectangle, in the painter's pixels
    qreal radius = 10;     // of its corners
    QColor fill;           // inside it
    QColor edge;           // its hairline
    qreal edgeWidth = 0.5; // that line's width
    qreal stripeWidth = 0; // none when 0
    QColor stripe;         // along the leading edge, inside the corners
};

// Draws `card` where it meets `area` (the paint event's rectangle).
void paint(QPainter& p, const Card& card, const QRect& area);

} // namespace CardPainting
