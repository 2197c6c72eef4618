#pragma once
// The layout of the stacked bar that splits a fuel total between contributors.
#include "base/look/fuel_part.h"

#include <QList>
#include <QString>

// Where each piece of a fuel bar goes, for a bar `width` points wide.
struct FuelBarLayout {
    static constexpr double barHeight = 7;
    static constexpr double segmentGap = 1.5;
    static constexpr double minSegment = 3;
    static constexpr double rowSpacing = 4;
    static constexpr double legendSpacing = 10;
    static constexpr double legendItemSpacing = 4;
    static constexpr double legendDot = 7;

    struct Segment {
        qsizetype part; // index into the parts
        double x;       // from the bar's left end; may run past its right end (clipped)
        double width;
        QString help; // "scout: 1.2k tokens (40%)"
    };
    struct LegendEntry {
        qsizetype part;
        QString amount; // "1.2k" or "$0.42"
    };
    QList<Segment> segments;   // parts with a value above 0, in order
    QList<LegendEntry> legend; // every part, in order

    static FuelBarLayout of(const QList<FuelPart>& parts, double width, bool inTokens);
};
