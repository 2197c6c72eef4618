/*
 * Builds the points, time range, axis marks and caption of a chart of limit readings over time.
 * The earliest reading is found over all rows first, because the range of an open-ended period
 * starts there; the range then decides which readings become points. The axis functions are static
 * and take the period and range as arguments, while the caption and the names are read from a
 * finished LimitHistory.
 */
#include "base/usage/limit_history.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

// A name that is not in the table comes back unchanged, so readings saved under an old name and
// under its new one fall into the same series.
QString LimitHistory::seriesName(const QString& saved)
{
    static const QMap<QString, QString> old{
        {QStringLiteral("5-hour session"), QStringLiteral("5-hour limit")},
        {QStringLiteral("Week · all models"), QStringLiteral("Weekly · all models")},
        {QStringLiteral("Week · Fable"), QStringLiteral("Weekly · Fable")}};
    return old.value(saved, saved);
}

std::pair<QDateTime, QDateTime> LimitHistory::range(const QString& period, const std::optional<QDateTime>& first,
                                                    const QDateTime& now)
{
    const QDateTime today = now.date().startOfDay(now.timeZone());
    if (period == QLatin1String("today"))
        return {today, now};
    // 604800 seconds are seven times 24 hours, counted back from this moment and not from a
    // midnight, so the range usually touches eight calendar dates.
    if (period == QLatin1String("7"))
        return {now.addSecs(-604800), now};
    if (period == QLatin1String("30"))
        return {now.addSecs(-2592000), now};
    if (period == QLatin1String("year")) {
        const QDate jan1(now.date().year(), 1, 1);
        return {jan1.isValid() ? jan1.startOfDay(now.timeZone()) : now, now};
    }
    // Any other period reaches back to the first reading, but starts no later than today's
    // midnight: with no reading, or only readings from today, the range is the same as for
    // "today".
    return {first && *first < today ? *first : today, now};
}

LimitHistory LimitHistory::of(const QList<QMap<QString, double>>& rows,
                              const std::optional<UsageReport::Limits>& current, const QString& period,
                              const QDateTime& now)
{
    // Instants as milliseconds: a date-time in a zone asks the zone's rules at each comparison,
    // which over a month of quarter-hour readings took longer than a frame.
    const auto readingAt = [](const QMap<QString, double>& row) -> std::optional<qint64> {
        const auto at = row.constFind(QStringLiteral("at"));
        // A row needs its time and at least one other entry. The bound keeps the cast below in
        // range: 8.0e12 seconds are 8.0e15 milliseconds, well inside a qint64, while a NaN or
        // infinite time is refused before it.
        if (at == row.constEnd() || row.size() < 2 || !std::isfinite(*at) || std::fabs(*at) > 8.0e12)
            return std::nullopt;
        return qint64(*at * 1000.0);
    };
    LimitHistory h;
    std::optional<qint64> first;
    // Looks at every row for the smallest time, so the rows need not come sorted.
    for (const auto& row : rows)
        if (const std::optional<qint64> t = readingAt(row); t && (!first || *t < *first))
            first = t;
    if (first)
        h.first = QDateTime::fromMSecsSinceEpoch(*first, now.timeZone());
    const auto [from, to] = range(period, h.first, now);
    h.from = from;
    h.to = to;
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    for (const auto& row : rows) {
        const std::optional<qint64> t = readingAt(row);
        if (!t || *t < fromMs || *t > toMs)
            continue;
        // One row becomes one point for each window in it, all at the same time; "at" itself is
        // the time and not a window.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (it.key() != QLatin1String("at"))
                h.points.append({*t, seriesName(it.key()), it.value()});
    }
    // The current reading is put at the end of the range, after the saved points, and its names
    // are used as they are.
    if (current)
        for (const UsageReport::Window& w : current->windows)
            h.points.append({toMs, w.name, double(w.pct)});
    return h;
}

namespace {
// The hour alone, as an axis shows it: "3 PM", or "15" on the 24-hour clock.
QString hourFormat(const Clock::Context& clock)
{
    return Clock::uses24(clock) ? QStringLiteral("HH") : QStringLiteral("h AP");
}
} // namespace

QString LimitHistory::axisFormat(const QString& period, const Clock::Context& clock)
{
    if (period == QLatin1String("today"))
        return hourFormat(clock);
    if (period == QLatin1String("7") || period == QLatin1String("30"))
        return QStringLiteral("MMM d");
    return QStringLiteral("MMM");
}

QList<LimitHistory::Mark> LimitHistory::axisMarks(const QString& period, const QDateTime& from, const QDateTime& to,
                                                  const Clock::Context& clock)
{
    QList<Mark> out;
    if (!from.isValid() || !to.isValid() || to <= from)
        return out;
    const QTimeZone zone = from.timeZone();
    // Pairs a label format with a generator of moments. Moments outside [from, to] are dropped
    // here, so the generators may start before the range and run past its end.
    const auto marks = [&](const QString& format, const auto& each) {
        QList<Mark> made;
        each([&](const QDateTime& t) {
            if (t >= from && t <= to)
                made.append({t.toMSecsSinceEpoch(), clock.locale.toString(t, format)});
        });
        return made;
    };
    // Every third hour from the first midnight.
    const auto hours = [&](const QString& format) {
        return marks(format, [&](const auto& add) {
            // The hours are wall-clock hours in the range's zone, so on a day when the clocks
            // change, two neighbouring marks can be two or four real hours apart.
            for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
                for (int h = 0; h < 24; h += 3)
                    add(QDateTime(d, QTime(h, 0), zone));
        });
    };
    // Local midnights, every few days so that at most eight show.
    const auto days = [&] {
        // Both end dates count. A 7-day range touches 8 dates, and 15 / 8 = 1 marks each day; a
        // 30-day range touches 31, and 38 / 8 = 4 marks every fourth.
        const qint64 count = from.date().daysTo(to.date()) + 1;
        const qint64 every = std::max<qint64>(1, (count + 7) / 8);
        return marks(QStringLiteral("MMM d"), [&](const auto& add) {
            for (QDate d = from.date(); d <= to.date(); d = d.addDays(every))
                add(d.startOfDay(zone));
        });
    };
    if (period == QLatin1String("today"))
        return hours(axisFormat(period, clock));
    if (period == QLatin1String("7") || period == QLatin1String("30"))
        return days();
    // Starting on the 1st keeps addMonths on the 1st, since every month has one. The first mark
    // still drops out when `from` lies later in its month.
    const QDate start(from.date().year(), from.date().month(), 1);
    // Counts both end months: November to the following February is 12 + 2 - 11 + 1 = 4.
    const int months = (to.date().year() - start.year()) * 12 + to.date().month() - start.month() + 1;
    const int every = std::max(1, (months + 7) / 8);
    out = marks(axisFormat(period, clock), [&](const auto& add) {
        for (QDate d = start; d <= to.date(); d = d.addMonths(every))
            add(d.startOfDay(zone));
    });
    // Fewer than two marks would give no sense of scale, so a short range falls through to the
    // finer marks below.
    if (out.size() >= 2)
        return out;
    // Weeks old at most: marks by the day, or by the hour for a range of under two days.
    if (from.secsTo(to) >= 2 * 86400)
        return days();
    return hours(hourFormat(clock));
}

QString LimitHistory::caption(const QString& appName, const Clock::Context& clock) const
{
    // With no usable saved reading there is no start time to name, and this return also guards the
    // dereference of `first` below.
    if (!first)
        return appName
               + QStringLiteral(" saves each /usage reading, every 15 minutes while it runs. The chart fills in "
                                "from here.");
    const QString format
        = QStringLiteral("MMM d, ") + (Clock::uses24(clock) ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
    return QStringLiteral("From /usage, recorded since ") + clock.locale.toString(*first, format)
           + QStringLiteral(", every 15 minutes while ") + appName
           + QStringLiteral(" runs. Nothing before that is shown.");
}

// Follows the order of `points`, so saved names come before one that only the current reading has.
QStringList LimitHistory::names() const
{
    QStringList out;
    for (const Point& p : points)
        if (!out.contains(p.name))
            out.append(p.name);
    return out;
}
