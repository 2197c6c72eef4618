#pragma once
// The pure time arithmetic of mission schedules: times of day in a time zone, the schedule's
// window and weekdays, and whether a schedule is due at one tick. Nothing here reads a file,
// a setting or the store.
//
// Times of day are resolved in a time zone on the calendar's own terms: a daily time that a
// daylight-saving jump skips falls on the first moment after the jump, and one that happens
// twice falls on the first of the two.
#include "base/agents/mission.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>

namespace ScheduleTime {

// 1 January of the year 1, as far back as anyone compares with.
QDateTime distantPast();

// Whether the schedule's window (startAt, endAt, both included) and weekdays (1 = Sunday
// ... 7 = Saturday) admit the moment. Numbers outside 1...7 name no day.
bool allows(const Mission::Schedule& schedule, const QDateTime& moment, const QTimeZone& zone);
// The day of `now` (in `zone`) at the time of day written "HH:mm"; none when the text gives
// no time of day.
std::optional<QDateTime> todayAt(const QString& text, const QDateTime& now, const QTimeZone& zone);
// The same for today in the system's time zone.
std::optional<QDateTime> today(const QString& text);
// A wall-clock time on a day: the next existing moment when a jump skips it, the first of
// two when it happens twice. None for an hour or minute out of range.
std::optional<QDateTime> dayAt(const QDate& day, int hour, int minute, const QTimeZone& zone);
// The hour and minute of a "HH:mm" text (pieces split at ":", empty ones dropped, each a
// whole decimal number with an optional sign); none unless exactly two remain.
std::optional<std::pair<qint64, qint64>> hourMinute(const QString& text);

// What decides whether a recurring or one-time schedule is due at one tick.
struct Moment {
    QDateTime now;
    QDateTime lastCheck; // the previous tick
    QDateTime lastPull;  // the newest pull's start; the distant past when there is none
    bool anyPull = false;
};
bool due(const Mission::Schedule& schedule, const Moment& m, const QTimeZone& zone);

// The interval fields a schedule honours: a zero or negative count means nothing (else the
// mission would be pulled at every tick).
std::optional<qint64> interval(const std::optional<qint64>& count);

} // namespace ScheduleTime
