// The schedule's time arithmetic, across time zones and their daylight-saving jumps.
#include "base/agents/schedule_time.h"
#include "time_zone_scope.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

// Zone and current moment are passed in, so the results don't depend on the clock or the machine.
// Stray colons are tolerated, so ":9::30:" reads as 9:30, but a third number, as in "07:05:00", is
// refused.
TEST(ScheduleTimes, TodayAtReadsHourAndMinute)
{
    const QTimeZone berlin("Europe/Berlin");
    // Noon falls after some of the listed times, yet all valid ones are expected on the 5th: a
    // time already past does not move to tomorrow.
    const QDateTime now(QDate(2026, 1, 5), QTime(12, 0), berlin);
    const std::pair<const char*, std::optional<QTime>> cases[] = {
        {"09:00", QTime(9, 0)},  {"7:05", QTime(7, 5)},    {"+7:05", QTime(7, 5)},     {":9::30:", QTime(9, 30)},
        {"00:00", QTime(0, 0)},  {"23:59", QTime(23, 59)}, {"07:05:00", std::nullopt}, {"9", std::nullopt},
        {"", std::nullopt},      {"ab:cd", std::nullopt},  {"24:00", std::nullopt},    {"12:60", std::nullopt},
        {"-1:00", std::nullopt}, {"9h:30", std::nullopt},  {"1e1:00", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        const auto got = ScheduleTime::todayAt(QString::fromLatin1(text), now, berlin);
        // Must come before the dereference below; a mismatch ends the whole test, so later cases
        // don't run.
        ASSERT_EQ(got.has_value(), want.has_value());
        if (want) {
            EXPECT_EQ(*got, QDateTime(QDate(2026, 1, 5), *want, berlin));
        }
    }
}

TEST(ScheduleTimes, DayAtAcrossDaylightSavingJumps)
{
    struct Case {
        const char* zone;
        QDate day;
        int hour, minute;
        const char* utc;
    };
    // Expected values are in UTC because local time is ambiguous around a jump. On 9 March New
    // York goes from 2:00 to 3:00 at 07:00Z, so 2:00, 2:30 and 3:00 all give that instant. On 2
    // November 1:30 occurs at 05:30Z and again at 06:30Z, and the earlier one is wanted.
    const Case cases[] = {
        {"America/New_York", {2025, 3, 9}, 2, 30, "2025-03-09T07:00:00Z"}, // skipped: the jump
        {"America/New_York", {2025, 3, 9}, 2, 0, "2025-03-09T07:00:00Z"},
        {"America/New_York", {2025, 3, 9}, 1, 59, "2025-03-09T06:59:00Z"},
        {"America/New_York", {2025, 3, 9}, 3, 0, "2025-03-09T07:00:00Z"},
        {"America/New_York", {2025, 11, 2}, 1, 30, "2025-11-02T05:30:00Z"}, // twice: the first
        {"America/New_York", {2025, 11, 2}, 2, 0, "2025-11-02T07:00:00Z"},
        {"America/New_York", {2025, 11, 2}, 0, 59, "2025-11-02T04:59:00Z"},
        {"Europe/Berlin", {2026, 3, 29}, 2, 15, "2026-03-29T01:00:00Z"},
        {"Europe/Berlin", {2026, 10, 25}, 2, 15, "2026-10-25T00:15:00Z"},
        {"UTC", {2026, 1, 5}, 9, 0, "2026-01-05T09:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        const auto got = ScheduleTime::dayAt(c.day, c.hour, c.minute, QTimeZone(c.zone));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->toUTC(), QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate));
    }
    // Hour 24 is refused, not carried over to the next midnight.
    EXPECT_FALSE(ScheduleTime::dayAt({2026, 1, 5}, 24, 0, QTimeZone("UTC")));
    // A default-constructed QDate is invalid, so there is no day to place 9:00 on.
    EXPECT_FALSE(ScheduleTime::dayAt({}, 9, 0, QTimeZone("UTC")));
}

TEST(ScheduleTimes, TodayIsTheSystemZonesToday)
{
    // Has to precede the call, since today() takes no zone argument.
    const TimeZoneScope zone("Asia/Tokyo");
    const auto t = ScheduleTime::today(QStringLiteral("06:30"));
    ASSERT_TRUE(t);
    // Converting explicitly keeps the checks below independent of the zone the result is expressed
    // in.
    const QDateTime tokyo = t->toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(tokyo.time(), QTime(6, 30));
    EXPECT_EQ(tokyo.date(), QDateTime::currentDateTime().toTimeZone(QTimeZone("Asia/Tokyo")).date());
    EXPECT_FALSE(ScheduleTime::today(QStringLiteral("6.30")));
}
