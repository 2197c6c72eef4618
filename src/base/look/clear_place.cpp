/*
 * Tries four shifts, each along one axis, beside every rectangle the frame overlaps, and keeps the
 * shortest that fits.
 */
#include "base/look/clear_place.h"

#include <algorithm>
#include <limits>

namespace ClearPlace {

namespace {

bool meetsAny(const QRect& r, const QList<QRect>& covered)
{
    return std::any_of(covered.begin(), covered.end(), [&r](const QRect& c) { return c.intersects(r); });
}

} // namespace

std::optional<QRect> away(const QRect& frame, const QRect& area, const QList<QRect>& covered, int gap)
{
    if (!meetsAny(frame, covered))
        return frame;
    std::optional<QRect> best;
    int bestMove = std::numeric_limits<int>::max();
    for (const QRect& c : covered) {
        if (!c.intersects(frame))
            continue;
        QRect left = frame, right = frame, above = frame, below = frame;
        // QRect's edges are inclusive, hence the extra 1: with c.left() 100 and gap 8 the right
        // edge lands on 91, leaving pixels 92 to 99 free.
        left.moveRight(c.left() - gap - 1);
        right.moveLeft(c.right() + gap + 1);
        above.moveBottom(c.top() - gap - 1);
        below.moveTop(c.bottom() + gap + 1);
        for (const QRect& r : {left, right, above, below}) {
            if (!area.contains(r) || meetsAny(r, covered))
                continue;
            const int move = (r.topLeft() - frame.topLeft()).manhattanLength();
            // Strictly less, so among equal moves the first tried wins: left, right, above, then
            // below.
            if (move < bestMove) {
                bestMove = move;
                best = r;
            }
        }
    }
    return best;
}

} // namespace ClearPlace
