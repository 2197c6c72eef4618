#pragma once
// The limit history chart's data: one line per window name from the saved /usage readings
// (older names read as today's), closed on the right by the current reading, over the range of
// the chosen period, and the caption that says since when readings are kept.
#include "base/look/clock_style.h"
#include "base/usage/usage_report.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

struct LimitHistory {
    struct Point {
        qint64 at = 0; // milliseconds since 1970 UTC: a year of readings compared as numbers
        QString name;
        double pct = 0;
        bool operator==(const Point&) const = default;
    };

    QList<Point> points;            // within the range, saved readings first, then the current
    std::optional<QDateTime> first; // the earliest saved reading with a window
    QDateTime from, to;             // the range drawn

    static LimitHistory of(const QList<QMap<QString, double>>& rows, const std::optional<UsageReport::Limits>& current,
                           const QString& period, const QDateTime& now);
    // The range of a period, given the earliest saved reading.
    static std::pair<QDateTime, QDateTime> range(const QString& period, const std::optional<QDateTime>& first,
                                                 const QDateTime& now);
    // The name of today's window for a name older readings used.
    static QString seriesName(const QString& saved);
    // The axis labels' date format: hours for today (on the user's clock, 12- or 24-hour),
    // month and day for 7 and 30, else months.
    static QString axisFormat(const QString& period, const Clock::Context& clock = Clock::Context::current());
    // The time axis's marks, each a real moment with its label: for today every third hour from
    // midnight, for 7 and 30 local midnights (every day, or every few days so that at most
    // eight show), else the first days of months; all within [from, to]. A range too short for
    // two of its marks (all time or this year, only days old) is marked by days, or by hours
    // when it is shorter than two days, as 7 and today are.
    struct Mark {
        qint64 at = 0; // milliseconds since 1970 UTC
        QString label;
        bool operator==(const Mark&) const = default;
    };
    static QList<Mark> axisMarks(const QString& period, const QDateTime& from, const QDateTime& to,
                                 const Clock::Context& clock = Clock::Context::current());
    // The time of the first reading is on the user's clock too.
    QString caption(const QString& appName, const Clock::Context& clock = Clock::Context::current()) const;
    // The names in the order they first appear.
    QStringList names() const;
};
