/*
 * Lays a report's days out as a grid of weeks and gives each cell its value, colour strength and
 * text. The static of fixes the size, the start and the busiest day once; value and strength then
 * work from those, so a grid belongs with the report it was made from.
 */
#include "base/usage/activity_heatmap.h"

#include <algorithm>

ActivityHeatmap ActivityHeatmap::of(const ActivityReport& report, const QDate& today, Qt::DayOfWeek firstDay)
{
    ActivityHeatmap h;
    h.today = today;
    // Without days, or with a first key that is no date, today stands in and the grid has one
    // column.
    QDate first = today;
    if (!report.days.isEmpty()) {
        const QDate earliest = QDate::fromString(report.days.firstKey(), QStringLiteral("yyyy-MM-dd"));
        if (earliest.isValid())
            first = earliest;
    }
    // Steps back to the week's first day; adding 7 keeps the remainder from going negative. On a
    // Wednesday (3) a Monday start (1) gives 2 days back, a Sunday start (7) gives 3.
    const QDate weekStart = today.addDays(-((today.dayOfWeek() - int(firstDay) + 7) % 7));
    const qint64 d = first.daysTo(weekStart);
    h.columns = int(std::min<qint64>(std::max<qint64>(d / 7, 0), 52)) + 1;
    h.start = weekStart.addDays(-7 * (h.columns - 1));
    for (const ActivityReport::Day& day : report.days)
        h.top = std::max(h.top, day.messages);
    return h;
}

qint64 ActivityHeatmap::value(const ActivityReport& report, int column, int row) const
{
    const QDate d = date(column, row);
    if (d > today)
        return -1;
    // The text must match the format of the report's keys, or the day would count as 0.
    const auto it = report.days.constFind(d.toString(QStringLiteral("yyyy-MM-dd")));
    return it == report.days.constEnd() ? 0 : it->messages;
}

double ActivityHeatmap::strength(qint64 value) const
{
    // The 0.3 keeps a quiet day visible: with a top of 200, 100 messages give 0.65. The -1 of a
    // future day gives 0.
    return value <= 0 ? 0.0 : 0.3 + 0.7 * double(value) / double(std::max<qint64>(top, 1));
}

QString ActivityHeatmap::dayText(const QDate& date, qint64 value, const QLocale& locale)
{
    return locale.toString(date, QStringLiteral("MMM d, yyyy")) + QStringLiteral(": ") + QString::number(value)
           + QStringLiteral(" messages");
}

QString ActivityHeatmap::hour(int hour, const QLocale& locale)
{
    const QTime t(hour, 0);
    if (!t.isValid())
        return QString::number(hour) + QStringLiteral(":00");
    // Qt's time formats mark a twelve-hour clock with AP or ap.
    const bool twelve = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
    return locale.toString(t, twelve ? QStringLiteral("h AP") : QStringLiteral("HH"));
}
