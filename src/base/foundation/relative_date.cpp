#include "base/foundation/relative_date.h"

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

// Whether stepping from the reference has gone beyond the date, in the direction of travel.
bool beyond(const QDateTime& cursor, const QDateTime& date, int sign)
{
    return sign > 0 ? cursor > date : cursor < date;
}

// The largest count n such that step(cursor, sign * n) stays on this side of the date.
template <typename Step> qint64 largest(const QDateTime& cursor, const QDateTime& date, int sign, Step step)
{
    qint64 n = 0;
    while (!beyond(step(cursor, sign * (n + 1)), date, sign))
        ++n;
    return n;
}
} // namespace

QString relativeDate(const QDateTime& date, const QDateTime& reference, RelativeStyle style, const QTimeZone& zone)
{
    if (!date.isValid() || !reference.isValid())
        return {};
    const QDateTime to = date.toTimeZone(zone);
    QDateTime cursor = reference.toTimeZone(zone);
    const int sign = to >= cursor ? 1 : -1;

    std::array<qint64, 7> parts{};
    // Calendar steps keep the wall-clock time, so "yesterday" at the same hour is one day.
    parts[year] = largest(cursor, to, sign, [](const QDateTime& c, qint64 n) { return c.addYears(int(n)); });
    cursor = cursor.addYears(int(sign * parts[year]));
    parts[month] = largest(cursor, to, sign, [](const QDateTime& c, qint64 n) { return c.addMonths(int(n)); });
    cursor = cursor.addMonths(int(sign * parts[month]));
    parts[week] = largest(cursor, to, sign, [](const QDateTime& c, qint64 n) { return c.addDays(7 * n); });
    cursor = cursor.addDays(7 * sign * parts[week]);
    parts[day] = largest(cursor, to, sign, [](const QDateTime& c, qint64 n) { return c.addDays(n); });
    cursor = cursor.addDays(sign * parts[day]);
    qint64 rest = qAbs(cursor.secsTo(to));
    parts[hour] = rest / 3600;
    parts[minute] = rest % 3600 / 60;
    parts[second] = rest % 60;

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

} // namespace foundation
