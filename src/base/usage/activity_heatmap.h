#pragma once
// The activity heatmap's grid: one column per calendar week (the locale's first weekday on top),
// the current week on the right, reaching back to the report's first day but never more than 52
// weeks before this one; each day's messages, its fill's strength against the busiest day, and
// its hover text. Also the hour label of the peak-hour tile.
#include "base/usage/activity_report.h"

#include <QDate>
#include <QLocale>
#include <QString>

struct ActivityHeatmap {
    int columns = 1;
    QDate start; // the top cell of the left column
    QDate today;
    qint64 top = 1; // the most messages of any day of the report, at least 1

    static ActivityHeatmap of(const ActivityReport& report, const QDate& today, Qt::DayOfWeek firstDay);

    QDate date(int column, int row) const { return start.addDays(7 * column + row); }
    // The day's messages; -1 for a day after today.
    qint64 value(const ActivityReport& report, int column, int row) const;
    // 0 for an empty day, else between 0.3 and 1.
    double strength(qint64 value) const;
    static QString dayText(const QDate& date, qint64 value, const QLocale& locale = QLocale());
    // "2 PM" in a twelve-hour locale, "14" in a 24-hour one.
    static QString hour(int hour, const QLocale& locale = QLocale());
};
