#include "base/foundation/relative_date.h"

#include <algorithm>
#include <array>

namespace foundation {

namespace {
enum Unit { year, month, week, day, hour, minute, second };

struct Words {
    const char* one;  // the unit after "1"
    const char* many; // after any other number
    const char* last; // a named -1, or null
    const char* next; // a named +1, or null
};

constexpr std::array<Words, 7> fullWords{{
    {"year", "years", "last year", "next year"},
    {"month", "months", "last month", "next month"},
    {"week", "weeks", "last week", "next week"},
    {"day", "days", "yesterday", "tomorrow"},
    {"hour", "hours", nullptr, nullptr},
    {"minute", "minutes", nullptr, nullptr},
    {"second", "seconds", nullptr, nullptr},
}};

constexpr std::array<Words, 7> shortWords{{
    {"yr.", "yr.", "last yr.", "next yr."},
    {"mo.", "mo.", "last mo.", "next mo."},
    {"wk.", "wk.", "last wk.", "next wk."},
    {"day", "days", "yesterday", "tomorrow"},
    {"hr.", "hr.", nullptr, nullptr},
    {"min.", "min.", nullptr, nullptr},
    {"sec.", "sec.", nullptr, nullptr},
}};

// The largest count n such that step(from, sign * n) stays on this side of `to`.
template <typename Step> qint64 largest(const QDate& from, const QDate& to, int sign, Step step)
{
    qint64 n = 0;
    while (sign > 0 ? step(from, n + 1) <= to : step(from, -(n + 1)) >= to)
        ++n;
    return n;
}
} // namespace

QString relativeDate(const QDateTime& date, const QDateTime& reference, RelativeStyle style, const QTimeZone& zone)
{
    if (!date.isValid() || !reference.isValid())
        return {};
    const QDateTime to = date.toTimeZone(zone);
    const QDateTime from = reference.toTimeZone(zone);
    const int sign = to >= from ? 1 : -1;

    std::array<qint64, 7> parts{};
    if (to.date() == from.date()) {
        // Within one day, the time elapsed.
        const qint64 rest = qAbs(from.secsTo(to));
        parts[hour] = rest / 3600;
        parts[minute] = rest % 3600 / 60;
        parts[second] = rest % 60;
    } else {
        // Across days, the calendar days between them, as the lists' day groups count them: a
        // moment on the day before today is "yesterday" at any hour, one two days back is "2
        // days ago" however few hours that is.
        QDate cursor = from.date();
        const QDate target = to.date();
        parts[year] = largest(cursor, target, sign, [](const QDate& c, qint64 n) { return c.addYears(int(n)); });
        cursor = cursor.addYears(int(sign * parts[year]));
        parts[month] = largest(cursor, target, sign, [](const QDate& c, qint64 n) { return c.addMonths(int(n)); });
        cursor = cursor.addMonths(int(sign * parts[month]));
        const qint64 days = qAbs(cursor.daysTo(target));
        parts[week] = days / 7;
        parts[day] = days % 7;
    }

    const auto& words = style == RelativeStyle::full ? fullWords : shortWords;
    for (int u = year; u <= second; ++u) {
        const qint64 n = parts[u];
        if (n == 0)
            continue;
        const Words& w = words[u];
        if (n == 1 && (sign < 0 ? w.last : w.next))
            return QString::fromLatin1(sign < 0 ? w.last : w.next);
        const QString amount = QString::number(n) + u' ' + QLatin1String(n == 1 ? w.one : w.many);
        return sign < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

QDateTime relativeDateNextChange(const QDateTime& date, const QDateTime& reference, const QTimeZone& zone)
{
    if (!date.isValid() || !reference.isValid())
        return {};
    const QDateTime from = reference.toTimeZone(zone);
    // Across days the calendar tells, and its count moves at midnight; within a day too, the
    // next midnight ends the elapsed time's telling.
    const QDateTime midnight = from.date().addDays(1).startOfDay(zone);
    if (date.toTimeZone(zone).date() != from.date())
        return midnight;
    const qint64 elapsed = qAbs(from.secsTo(date));
    const qint64 step = elapsed >= 3600 ? 3600 : elapsed >= 60 ? 60 : 1;
    const qint64 whole = elapsed / step * step;
    // Moving away from the moment, the count grows at the next whole step; moving towards it,
    // it shrinks once the elapsed time falls below the whole steps.
    QDateTime next = date <= from ? date.addSecs(whole + step) : date.addSecs(-whole);
    if (next <= from)
        next = from.addSecs(1);
    return std::min(next, midnight);
}

} // namespace foundation
