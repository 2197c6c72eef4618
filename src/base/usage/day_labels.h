#pragma once
// Which bars of a daily chart carry their date under them, and where: every few bars from the
// oldest, as many as leave at most eight over the chart and never nearer than the widest of
// their texts allows; each centred under its bar, moved inside the chart where it would stand
// over an edge, cut short ("…") where one alone is wider than the chart, and left out where it
// would still touch the one before. Only the texts that can be shown are asked for.
#include <QList>
#include <QString>

#include <functional>

namespace DayLabels {

struct Placed {
    qsizetype bar = 0;
    QString text;
    double left = 0, width = 0;
    bool operator==(const Placed&) const = default;
};

struct Room {
    qsizetype bars = 0;
    double first = 0;        // the oldest bar's centre
    double pitch = 0;        // from one bar's centre to the next
    double from = 0, to = 0; // where labels may stand
    double gap = 0;          // the least room between two labels
};

// `text` gives bar `i`'s date as shown ("Dec 7"); `width` measures a text, and `elide` cuts one
// to a width.
QList<Placed> place(const Room& room, const std::function<QString(qsizetype)>& text,
                    const std::function<double(const QString&)>& width,
                    const std::function<QString(const QString&, double)>& elide);

// How many bars apart the labels stand at most: at most eight over `bars` of them.
qsizetype every(qsizetype bars);

} // namespace DayLabels
