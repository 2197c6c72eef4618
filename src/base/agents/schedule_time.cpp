#include "base/agents/schedule_time.h"

#include "base/foundation/decimal.h"

#include <algorithm>

namespace {

// A pull by the daily time may start a little after it (the tick, a late wake, a slow
// engine); the every-N-days count forgives that much.
constexpr qint64 kDailyMarginSecs = 3600;

} // namespace

namespace ScheduleTime {

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// ---------------------------------------------------------------------------------------------
// Times of day

std::optional<std::pair<qint64, qint64>> hourMinute(const QString& text)
{
    QList<qint64> numbers;
    for (const QString& piece : text.split(u':', Qt::SkipEmptyParts))
        if (const auto n = foundation::decimalInteger(piece))
            numbers.append(*n);
    if (numbers.size() != 2)
        return std::nullopt;
    return std::pair(numbers[0], numbers[1]);
}

std::optional<QDateTime> dayAt(const QDate& day, int hour, int minute, const QTimeZone& zone)
{
    if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    // The wall-clock reading written as if it were UTC; a moment has that reading in the zone
    // when the zone's offset at the moment is the one subtracted.
    const QDateTime wallAsUtc(day, QTime(hour, minute), QTimeZone::utc());
    const qint64 wall = wallAsUtc.toSecsSinceEpoch();
    const QDateTime from = wallAsUtc.addDays(-2), to = wallAsUtc.addDays(2);
    const QTimeZone::OffsetDataList transitions = zone.transitions(from, to);

    QList<int> offsets{zone.offsetFromUtc(from), zone.offsetFromUtc(wallAsUtc), zone.offsetFromUtc(to)};
    for (const QTimeZone::OffsetData& t : transitions)
        offsets.append(t.offsetFromUtc);
    std::optional<qint64> first;
    for (int offset : std::as_const(offsets)) {
        const qint64 utc = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())) == offset)
            first = first ? std::min(*first, utc) : utc;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, zone);

    // Skipped by a jump forward: the next time that exists is the moment of the jump.
    for (const QTimeZone::OffsetData& t : transitions) {
        const qint64 at = t.atUtc.toSecsSinceEpoch();
        const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at - 1, QTimeZone::utc()));
        if (t.offsetFromUtc > before && at + before <= wall && wall < at + t.offsetFromUtc)
            return QDateTime::fromSecsSinceEpoch(at, zone);
    }
    return std::nullopt;
}

std::optional<QDateTime> todayAt(const QString& text, const QDateTime& now, const QTimeZone& zone)
{
    const auto hm = hourMinute(text);
    if (!hm || hm->first < 0 || hm->first > 23 || hm->second < 0 || hm->second > 59)
        return std::nullopt;
    return dayAt(now.toTimeZone(zone).date(), int(hm->first), int(hm->second), zone);
}

// ---------------------------------------------------------------------------------------------
// Schedules

std::optional<qint64> interval(const std::optional<qint64>& count)
{
    if (!count || *count <= 0)
        return std::nullopt;
    return count;
}

bool allows(const Mission::Schedule& s, const QDateTime& moment, const QTimeZone& zone)
{
    const double seconds = moment.toMSecsSinceEpoch() / 1000.0;
    if (s.startAt && seconds < *s.startAt)
        return false;
    if (s.endAt && *s.endAt < seconds)
        return false;
    if (!s.weekdays)
        return true;
    // The calendar counts Monday as 1 and Sunday as 7; schedules count Sunday as 1.
    const qint64 weekday = moment.toTimeZone(zone).date().dayOfWeek() % 7 + 1;
    return s.weekdays->contains(weekday);
}

bool due(const Mission::Schedule& s, const Moment& m, const QTimeZone& zone)
{
    if (s.onceAt)
        return double(m.now.toMSecsSinceEpoch()) >= *s.onceAt * 1000.0 && !m.anyPull;
    if (!allows(s, m.now, zone))
        return false;

    // Whole units since the last pull; a last pull in the future (a clock set back) is never
    // old enough.
    const qint64 since = m.lastPull.msecsTo(m.now);
    bool intervalDue = false;
    if (const auto minutes = interval(s.everyMinutes))
        intervalDue = since >= 0 && since / 60'000 >= *minutes;
    if (const auto hours = interval(s.everyHours))
        intervalDue = since >= 0 && since / 3'600'000 >= *hours;

    if (!s.dailyAt)
        return intervalDue;
    const auto t = todayAt(*s.dailyAt, m.now, zone);
    if (!t)
        return intervalDue;
    // The daily time fell since the previous tick and nothing was pulled since it.
    if (!(m.lastCheck < *t && *t <= m.now) || !(m.lastPull < *t))
        return false;
    if (!s.everyDays || *s.everyDays < 2 || !m.anyPull)
        return true;
    // Every N days: the last pull started no later than a margin after the daily time N
    // calendar days back, so a mission pulled by its daily time comes round again N days on.
    const auto hm = hourMinute(*s.dailyAt);
    const QDate back = m.now.toTimeZone(zone).date().addDays(-*s.everyDays);
    const auto before = dayAt(back, int(hm->first), int(hm->second), zone);
    return before && m.lastPull <= before->addSecs(kDailyMarginSecs);
}

std::optional<QDateTime> today(const QString& text)
{
    return todayAt(text, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

} // namespace ScheduleTime
