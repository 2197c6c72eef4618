#pragma once
// Fuel: what agent runs consume, in tokens and in dollars at API prices, shown in the one
// unit the user picked for the whole app ("fuel.unit": "api" for costs, anything else
// tokens), and the layout of the stacked bar that splits a total between contributors.
#include <QColor>
#include <QList>
#include <QString>

namespace platform { class Defaults; }

struct Fuel {
    double cost = 0;       // US dollars at API prices
    qint64 tokens = 0;

    static inline const QString unitKey = QStringLiteral("fuel.unit");
    // The tooltip of every fuel text.
    static inline const QString help = QStringLiteral(
        "Fuel: tokens are every token the runs went through (input, cache and output), which is what your "
        "subscription spends. API value is what the same runs would cost on the paid API (claude's own figure); "
        "on a subscription you don't pay it. Pick one in Settings \u2192 Appearance.");
    // False exactly when "fuel.unit" is "api"; read afresh on every call.
    static bool inTokens();
    static bool inTokens(const platform::Defaults& defaults);
    // A compact token count: 999, 1.2k, 12k, 2.5M (always with a decimal point).
    static QString count(qint64 n);

    bool operator==(const Fuel&) const = default;
};

// One contributor of a fuel bar; parts are known by their id (the name in the legend).
struct FuelPart {
    QString id;
    Fuel fuel;
    QColor color;
};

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
        qsizetype part;   // index into the parts
        double x;         // from the bar's left end; may run past its right end (clipped)
        double width;
        QString help;     // "scout: 1.2k tokens (40%)"
    };
    struct LegendEntry {
        qsizetype part;
        QString amount;   // "1.2k" or "$0.42"
    };
    QList<Segment> segments;      // parts with a value above 0, in order
    QList<LegendEntry> legend;    // every part, in order

    static FuelBarLayout of(const QList<FuelPart>& parts, double width, bool inTokens);
};
