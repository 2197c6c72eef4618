// The next-run prediction: a table of schedules against a fixed moment in one time zone, and
// the same prediction read from an agent store's folders (newest pull, the "done" marker).
#include "base/fleet/fleet_model.h"
#include "base/agent_window/mission_header.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/schedule_clock.h"
#include "base/fleet/fleet_node.h"
#include "base/look/clock_style.h"

#include <gtest/gtest.h>

namespace {

// The table's times are built in this zone and the same zone is handed to the prediction, so the
// results do not hang on the machine's own zone. It has to change its clocks twice a year, because
// two rows test a skipped and a repeated hour. The moments below are initialised from it, so it
// must stay above them.
const QTimeZone kZone("Europe/Berlin");

QDateTime at(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), kZone); }
// A schedule holds its start, once and end moments as seconds since the epoch in a double, not as
// a QDateTime.
double secs(const QDateTime& t) { return double(t.toSecsSinceEpoch()); }

// Tuesday 15 December 2026, 09:00 in Berlin.
const QDateTime kTuesday = at(2026, 12, 15, 9, 0);
// Saturday 19 December 2026, 09:00.
const QDateTime kSaturday = at(2026, 12, 19, 9, 0);

// The text goes in unchecked, so rows can pass times that do not read, such as "7:xx".
Mission::Schedule daily(const QString& text)
{
    Mission::Schedule s;
    s.dailyAt = text;
    return s;
}

} // namespace

TEST(NextRun, FollowsTheScheduleFromTheNewestPull)
{
    struct Case {
        const char* name;
        Mission::Schedule schedule;
        // Empty covers two situations, no pull at all and a pull with an unreadable date;
        // unreadablePull tells them apart.
        std::optional<QDateTime> lastPull; // none: no pull at all
        QDateTime now;
        std::optional<QDateTime> expected;
        bool unreadablePull = false; // a pull exists but its date does not read
    };
    // The schedule is taken by value, so a change made for one row cannot reach another.
    const auto with = [](Mission::Schedule s, auto&& change) {
        change(s);
        return s;
    };
    // Two rows sit on clock changes. On 28 March 2027 the clocks go from 02:00 to 03:00, so 02:30
    // does not exist and 03:00 is expected. On 31 October 2027 02:30 comes twice; the expected
    // moment is written as 00:30 plus two real hours, which lands on the first of them without
    // leaving the choice to QDateTime.
    const Case cases[] = {
        {"every 30 minutes, never pulled: due now",
         with(Mission::Schedule{}, [](auto& s) { s.everyMinutes = 30; }),
         {},
         kTuesday,
         kTuesday},
        {"every 30 minutes, never pulled, starting later: at the start",
         with(Mission::Schedule{},
              [](auto& s) {
                  // The start is 25 hours after now. With no pull to count from, the first run is
                  // the start itself, not the start plus 30 minutes.
                  s.everyMinutes = 30;
                  s.startAt = secs(at(2026, 12, 16, 10, 0));
              }),
         {},
         kTuesday,
         at(2026, 12, 16, 10, 0)},
        {"every 30 minutes after a pull 10 minutes ago",
         with(Mission::Schedule{}, [](auto& s) { s.everyMinutes = 30; }), kTuesday.addSecs(-600), kTuesday,
         kTuesday.addSecs(20 * 60)},
        {"hours win over minutes",
         with(Mission::Schedule{},
              [](auto& s) {
                  // The pull was at 08:00, so two hours give 10:00. Had the minutes won, 08:30
                  // would already be past and the answer would be now, 09:00.
                  s.everyMinutes = 30;
                  s.everyHours = 2;
              }),
         kTuesday.addSecs(-3600), kTuesday, kTuesday.addSecs(3600)},
        {"an interval long past is due now", with(Mission::Schedule{}, [](auto& s) { s.everyHours = 1; }),
         kTuesday.addDays(-3), kTuesday, kTuesday},
        {"a pull whose date does not read counts as none for the interval",
         with(Mission::Schedule{}, [](auto& s) { s.everyHours = 4; }),
         {},
         kTuesday,
         kTuesday,
         true},
        {"a zero interval pulls never, as on the schedule clock",
         with(Mission::Schedule{}, [](auto& s) { s.everyMinutes = 0; }),
         {},
         kTuesday,
         std::nullopt},
        {"once, in the future, already pulled: nothing",
         with(Mission::Schedule{}, [](auto& s) { s.onceAt = secs(at(2026, 12, 20, 8, 0)); }), kTuesday.addDays(-1),
         kTuesday, std::nullopt},
        {"once, in the past, never pulled: the once time",
         with(Mission::Schedule{}, [](auto& s) { s.onceAt = secs(at(2026, 12, 1, 8, 0)); }),
         {},
         kTuesday,
         at(2026, 12, 1, 8, 0)},
        {"once ignores the end",
         with(Mission::Schedule{},
              [](auto& s) {
                  // The end lies two days before the once time and would rule it out if ends
                  // applied to single runs.
                  s.onceAt = secs(at(2026, 12, 20, 8, 0));
                  s.endAt = secs(at(2026, 12, 18, 8, 0));
              }),
         {},
         kTuesday,
         at(2026, 12, 20, 8, 0)},
        {"7:05 reads as 07:05; pulled since today's: tomorrow", daily("7:05"), at(2026, 12, 15, 7, 6), kTuesday,
         at(2026, 12, 16, 7, 5)},
        {"today's time passed, no pull since: today's (due)", daily("08:00"), at(2026, 12, 14, 8, 0), kTuesday,
         at(2026, 12, 15, 8, 0)},
        {"today's time still to come", daily("17:30"), at(2026, 12, 14, 17, 30), kTuesday, at(2026, 12, 15, 17, 30)},
        {"07:05:00 does not read, interval or not",
         with(daily("07:05:00"), [](auto& s) { s.everyHours = 4; }),
         {},
         kTuesday,
         std::nullopt},
        {"7 alone does not read", with(daily("7"), [](auto& s) { s.everyHours = 4; }), {}, kTuesday, std::nullopt},
        {"7:xx does not read", with(daily("7:xx"), [](auto& s) { s.everyHours = 4; }), {}, kTuesday, std::nullopt},
        {"25:00 places no day: the interval stands", with(daily("25:00"), [](auto& s) { s.everyHours = 4; }),
         kTuesday.addSecs(-3600), kTuesday, kTuesday.addSecs(3 * 3600)},
        {"weekdays on a Saturday: the coming Monday",
         with(daily("08:00"),
              [](auto& s) {
                  // Days are numbered from Sunday as 1, so 2 to 6 are Monday to Friday. If 1 were
                  // Monday, 6 would be Saturday and the answer would be 08:00 on the same day.
                  s.weekdays = QList<qint64>{2, 3, 4, 5, 6};
              }),
         at(2026, 12, 18, 8, 0), kSaturday, at(2026, 12, 21, 8, 0)},
        {"an empty weekday list lets no day through",
         with(daily("08:00"), [](auto& s) { s.weekdays = QList<qint64>{}; }),
         {},
         kTuesday,
         std::nullopt},
        {"every 3 days, pulled two days ago at the time: tomorrow",
         with(daily("08:00"), [](auto& s) { s.everyDays = 3; }), at(2026, 12, 13, 8, 0), kTuesday,
         at(2026, 12, 16, 8, 0)},
        {"every 3 days, never pulled: today's (due)",
         with(daily("08:00"), [](auto& s) { s.everyDays = 3; }),
         {},
         kTuesday,
         at(2026, 12, 15, 8, 0)},
        {"a start tomorrow at 10:00 with a daily 09:00: tomorrow 09:00",
         with(daily("09:00"), [](auto& s) { s.startAt = secs(at(2026, 12, 16, 10, 0)); }),
         {},
         kTuesday,
         at(2026, 12, 16, 9, 0)},
        {"today's passed time before the start is not due",
         with(daily("08:00"), [](auto& s) { s.startAt = secs(at(2026, 12, 15, 8, 30)); }),
         {},
         kTuesday,
         at(2026, 12, 16, 8, 0)},
        {"an end before the time found: nothing",
         with(daily("08:00"), [](auto& s) { s.endAt = secs(at(2026, 12, 15, 20, 0)); }), at(2026, 12, 15, 8, 1),
         kTuesday, std::nullopt},
        {"an end equal to the time found stands",
         with(daily("08:00"), [](auto& s) { s.endAt = secs(at(2026, 12, 16, 8, 0)); }), at(2026, 12, 15, 8, 1),
         kTuesday, at(2026, 12, 16, 8, 0)},
        {"a time the clocks skip falls on the first moment after the jump", daily("02:30"), at(2027, 3, 27, 2, 30),
         at(2027, 3, 27, 12, 0), QDateTime(QDate(2027, 3, 28), QTime(3, 0), kZone)},
        {"a time that happens twice falls on the first of the two", daily("02:30"), at(2027, 10, 30, 2, 30),
         at(2027, 10, 30, 12, 0), QDateTime::fromSecsSinceEpoch(secs(at(2027, 10, 31, 0, 30)) + 2 * 3600, kZone)},
        {"a daily time without a day in 400 days falls back to the interval",
         with(daily("08:00"),
              [](auto& s) {
                  // No weekday has the number 9, so the search for a daily time ends without a
                  // day. The interval then decides: the 08:00 pull plus six hours is 14:00, five
                  // hours from now. The empty weekday list above has no interval to fall back to
                  // and gives nothing.
                  s.weekdays = QList<qint64>{9};
                  s.everyHours = 6;
              }),
         kTuesday.addSecs(-3600), kTuesday, kTuesday.addSecs(5 * 3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FleetModel::NextRunFacts f;
        // True with an empty lastPull is how the facts say that a pull exists but its date could
        // not be read.
        f.anyPull = c.lastPull.has_value() || c.unreadablePull;
        f.lastPull = c.lastPull;
        f.now = c.now;
        f.zone = kZone;
        const auto got = FleetModel::nextRun(c.schedule, f);
        // This must be an ASSERT, since the lines below dereference both values. It leaves the
        // whole test, so rows after a mismatch do not run.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? got->toString(Qt::ISODate).toStdString() : "none");
        if (c.expected) {
            // Moments are compared as epoch seconds, so the zone a result carries does not matter
            // and the two 02:30s in October stay distinct.
            EXPECT_EQ(got->toSecsSinceEpoch(), c.expected->toSecsSinceEpoch())
                << got->toTimeZone(kZone).toString(Qt::ISODate).toStdString() << " expected "
                << c.expected->toTimeZone(kZone).toString(Qt::ISODate).toStdString();
        }
        // Finished missions are never predicted, whatever the schedule says.
        f.done = true;
        // Only the done flag differs from the call above, so in rows that expected a time the
        // empty answer comes from that flag alone.
        EXPECT_FALSE(FleetModel::nextRun(c.schedule, f));
    }
}

TEST(NextRun, ReadsTheNewestPullAndTheMarkersFromTheStore)
{
    agenttest::Rig rig;
    rig.agent("mission-hourly", "# h\n", {{"mission.json", R"({"title": "Hourly", "schedule": {"everyHours": 2}})"}});
    rig.agent("mission-manual", "# m\n", {{"mission.json", R"({"title": "By hand"})"}});
    // The schedule is the same as the hourly mission's, which leaves the done file as the one
    // reason for having no next run.
    rig.agent("mission-off", "# o\n",
              {{"mission.json", R"({"title": "Off", "schedule": {"everyHours": 2}})"}, {"done", "paused\n"}});
    rig.agent("helper");
    // Two pulls and a chat turn: only the newest pull counts.
    rig.run("mission-hourly", "20261215-060000", {{"kind", "pull\n"}, {"status", "done\n"}, {"input.md", "go\n"}});
    rig.run("mission-hourly", "20261215-083000", {{"kind", "pull\n"}, {"status", "done\n"}, {"input.md", "go\n"}});
    rig.run("mission-hourly", "20261215-085500", {{"kind", "chat\n"}, {"status", "done\n"}, {"input.md", "hi\n"}});
    const auto store = rig.make();
    // Run folder names carry no zone and are read as local time. The test therefore works in the
    // system zone; a fixed zone would shift the expected time on other machines.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), zone);

    const auto hourly = store->agentNamed("mission-hourly");
    ASSERT_TRUE(hourly);
    const auto next = FleetModel::nextRun(*hourly, *store, now, zone);
    ASSERT_TRUE(next);
    // The 08:30 pull plus two hours gives 10:30. Counting from the 06:00 pull would give 08:00,
    // which is past and so due at 09:00; counting from the 08:55 chat would give 10:55.
    EXPECT_EQ(next->toSecsSinceEpoch(), QDateTime(QDate(2026, 12, 15), QTime(10, 30), zone).toSecsSinceEpoch())
        << next->toString(Qt::ISODate).toStdString();
    // Three separate reasons for no prediction: a mission without a schedule, one with the done
    // marker, and an agent without a mission file.
    for (const char* name : {"mission-manual", "mission-off", "helper"}) {
        const auto a = store->agentNamed(name);
        ASSERT_TRUE(a) << name;
        EXPECT_FALSE(FleetModel::nextRun(*a, *store, now, zone)) << name;
    }
}

// A start after a daily time does not pull for it that day, so what the mission page and the
// fleet show is the run that will happen: tomorrow's, once the schedule clock has looked past
// today's time; today's ("due") only while the clock has yet to look.
TEST(NextRun, ADailyTimeTheScheduleClockLookedPastIsTomorrowsOnThePageAndInTheFleet)
{
    agenttest::Rig rig;
    rig.agent("mission-evening", "# e\n",
              {{"mission.json", R"({"title": "Evening", "schedule": {"dailyAt": "18:00"}})"}});
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime started(QDate(2026, 12, 15), QTime(19, 0), zone);
    // The time has to be set before the schedule clock is built, because the clock counts from the
    // moment it is made.
    rig.clock.set(started.toMSecsSinceEpoch());
    // The schedule clock as the app makes it with its store: counting from this start.
    foundation::ManualScheduler waits(rig.clock);
    // Both feature checks answer yes, so the empty queue further down is explained by the time of
    // day and not by a switched-off feature.
    ScheduleClock::Deps c;
    c.allowed = [](Feature) { return true; };
    c.on = [](Feature) { return true; };
    c.liteMode = [] { return true; };
    c.clock = &rig.clock;
    // The clock and the scheduler are passed by address. Both are declared before the schedule
    // clock, so they outlive it.
    c.scheduler = &waits;
    c.zone = [zone] { return zone; };
    ScheduleClock schedule(c);
    AgentStore::Deps d = rig.deps();
    d.scheduleTick = [&schedule](AgentStore& s) { schedule.tick(s); };
    // The prediction is given the store but not the schedule clock, so this callback is how it
    // learns how far the clock has looked. It captures by reference, which is why the schedule
    // clock is declared before the store.
    d.scheduleCheckedAt = [&schedule] { return std::optional(schedule.lastCheck()); };
    AgentStore store(d);
    const auto agent = store.agentNamed("mission-evening");
    ASSERT_TRUE(agent);

    const QDateTime now = started.addSecs(120);
    rig.clock.set(now.toMSecsSinceEpoch());
    // This tick is at 19:02 and the clock has counted since 19:00, so 18:00 lies before the
    // stretch it examines and is passed over.
    schedule.tick(store);
    EXPECT_TRUE(schedule.queued().isEmpty()) << "the clock pulls nothing for 18:00 today";
    const QDateTime tomorrow(QDate(2026, 12, 16), QTime(18, 0), zone);
    const auto next = FleetModel::nextRun(*agent, store, now, zone);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->toSecsSinceEpoch(), tomorrow.toSecsSinceEpoch()) << next->toString(Qt::ISODate).toStdString();

    // The mission page's status line and the fleet's next column say the same.
    Clock::Context clock = Clock::Context::current();
    // The label contexts start from the machine's current settings, so zone, day and moment are
    // pinned to the test's own time before any text is made.
    clock.zone = zone;
    clock.today = now.date();
    Mission::Schedule::LabelContext labels = Mission::Schedule::LabelContext::current();
    labels.now = now;
    const QString line = MissionHeaderModel::statusLine(
        *agent, store, MissionHeaderModel::fleetNextRun(store, [now] { return now; }), clock, labels);
    EXPECT_TRUE(line.endsWith(QStringLiteral("next run ") + Clock::dayTime(tomorrow, clock))) << line.toStdString();
    const QList<FleetNode> nodes = FleetModel::nodes(store, now);
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_NE(nodes[0].nextLabel(now), "due");
    ASSERT_TRUE(nodes[0].next);
    EXPECT_EQ(nodes[0].next->toSecsSinceEpoch(), tomorrow.toSecsSinceEpoch());

    // Before the clock looked (it was made before 18:00 and has not ticked since), today's time
    // is due now, and the next tick pulls it.
    const QDateTime early(QDate(2026, 12, 16), QTime(17, 59), zone);
    // The tick at 17:59 leaves the last check just before the daily time. The clock then moves 90
    // seconds to 18:00:30 with no tick, so 18:00 is past but not yet looked at.
    rig.clock.set(early.toMSecsSinceEpoch());
    schedule.tick(store);
    rig.clock.set(early.addSecs(90).toMSecsSinceEpoch());
    const auto dueNow = FleetModel::nextRun(*agent, store, early.addSecs(90), zone);
    ASSERT_TRUE(dueNow);
    // The variable still holds 18:00 on the 16th, which by now is the current day's time, 30
    // seconds ago.
    EXPECT_EQ(dueNow->toSecsSinceEpoch(), tomorrow.toSecsSinceEpoch());
    EXPECT_EQ(FleetModel::nodes(store, early.addSecs(90))[0].nextLabel(early.addSecs(90)), "due");
    schedule.tick(store);
    // A pull may still wait in the queue or already have gone to the launcher, so the two are
    // added; the sum also shows that it was pulled just once.
    EXPECT_EQ(schedule.queued().size() + rig.launcher.calls.size(), 1);
}
