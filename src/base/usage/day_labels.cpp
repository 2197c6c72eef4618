/*
 * Chooses which bars of a chart get a label and where each label stands. The step between labels
 * is fixed first, from the widest candidate text; then labels are laid from left to right, each
 * measured against the right edge of the last one placed.
 */
#include "base/usage/day_labels.h"

#include <algorithm>
#include <cmath>

namespace DayLabels {

// Rounds bars / 8 up: 30 bars give 37 / 8 = 4, so bars 0, 4 ... 28 make eight labels.
qsizetype every(qsizetype bars) { return std::max<qsizetype>(1, (bars + 7) / 8); }

QList<Placed> place(const Room& room, const std::function<QString(qsizetype)>& text,
                    const std::function<double(const QString&)>& width,
                    const std::function<QString(const QString&, double)>& elide)
{
    QList<Placed> out;
    const double span = room.to - room.from;
    if (room.bars <= 0 || span <= 0)
        return out;
    // The step: a multiple of the least one, wide enough for the widest text it would show.
    const qsizetype least = every(room.bars);
    qsizetype step = least;
    if (room.pitch > 0) {
        double widest = 0;
        for (qsizetype i = 0; i < room.bars; i += least)
            widest = std::max(widest, std::min(width(text(i)), span));
        const double needed = (widest + room.gap) / room.pitch;
        // With a least step of 4 and 5.2 bars needed, ceil(1.3) * 4 gives 8.
        step = std::max<qsizetype>(least, qsizetype(std::ceil(needed / double(least))) * least);
    }
    double end = -1e300; // the right edge of the last label placed
    for (qsizetype i = 0; i < room.bars; i += step) {
        QString shown = text(i);
        if (shown.isEmpty())
            continue;
        double w = width(shown);
        if (w > span) {
            shown = elide(shown, span);
            w = std::min(width(shown), span);
        }
        const double centre = room.first + double(i) * room.pitch;
        // `w` is at most `span` by now, so the upper bound cannot fall below the lower one, as
        // std::clamp requires.
        const double left = std::clamp(centre - w / 2, room.from, room.to - w);
        if (left < end + room.gap)
            continue;
        out.append({i, shown, left, w});
        end = left + w;
    }
    return out;
}

} // namespace DayLabels
