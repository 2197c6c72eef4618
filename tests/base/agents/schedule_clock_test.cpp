// The schedule clock over a store and a fake launcher, driven by the manual clock in New York
// (whose daylight-saving jumps the DST cases cross).
#include "base/agents/schedule_clock.h"
#include "agent_test_support.h"
#include "time_zone_scope.h"

#include <QLocale>

using agenttest::Files;
using agenttest::Rig;

namespace {

// The rig lists this process id as running, so a run file that names it counts as having a live
// process.
constexpr qint64 kLivePid = 4242;

// "2026-01-05T09:00" is local time, "…Z" UTC.
QDateTime at(const char* text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    EXPECT_TRUE(t.isValid()) << text;
    return t;
}

// Run ids hold local time, so a UTC moment is converted first: 2025-11-02T05:30:00Z becomes
// 20251102-013000. An hour later, after the clocks went back, the id would be the same.
QString idAt(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// The schedule is pasted in as it stands and must therefore be a complete JSON value.
QByteArray missionJson(const QByteArray& schedule) { return R"({"title": "Mission", "schedule": )" + schedule + "}"; }

// A store over a temporary data home, with a schedule clock whose surroundings are switches.
struct ClockRig : Rig {
    // The functions in clockDeps read these members when they are called, so a test may flip a
    // switch between two ticks.
    bool missionsAllowed = true;
    bool missionsSwitch = true;
    bool telegramSwitch = false;
    bool telegramReports = false;
    bool usageSwitch = true;
    bool lite = false;
    Flavor edition = Flavor::hobbet;
    QStringList model;
    std::unique_ptr<ScheduleClock> schedules;
    // Declared after the schedule clock and so destroyed before it: the store's tick function
    // points into the clock.
    std::unique_ptr<AgentStore> store;

    ClockRig() { processes.insert(kLivePid, {7, 0}); }

    ScheduleClock::Deps clockDeps()
    {
        ScheduleClock::Deps d;
        // Missions are the one feature that can be forbidden here; the others are allowed in these
        // tests.
        d.allowed = [this](Feature f) { return f != Feature::missions || missionsAllowed; };
        d.on = [this](Feature f) {
            if (f == Feature::missions)
                return missionsSwitch;
            if (f == Feature::telegram)
                return telegramSwitch;
            if (f == Feature::usage)
                return usageSwitch;
            return true;
        };
        d.liteMode = [this] { return lite; };
        d.flavor = [this] { return edition; };
        d.telegramReports = [this] { return telegramReports; };
        d.modelArgs = [this] { return model; };
        // Fixed to American English so that the label in the log, such as "Every 5 minutes", does
        // not depend on the language of the machine.
        d.label = [](const Mission::Schedule& s) {
            Mission::Schedule::LabelContext c;
            c.now = QDateTime::currentDateTime();
            c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
            return s.label(c);
        };
        // The system zone is the one that the test fixture sets, and it is asked for on each call.
        d.zone = [] { return QTimeZone::systemTimeZone(); };
        d.clock = &clock;
        d.scheduler = &scheduler;
        return d;
    }

    // The store is made at `created`: daily times count from there.
    void start(const QDateTime& created)
    {
        // The time must be set before the schedule clock is made, because the clock takes its
        // first lastCheck from it.
        clock.set(created.toMSecsSinceEpoch());
        // Made before the store, whose tick function uses this pointer.
        schedules = std::make_unique<ScheduleClock>(clockDeps());
        AgentStore::Deps d = deps();
        d.scheduleTick = [this](AgentStore& s) { schedules->tick(s); };
        store = std::make_unique<AgentStore>(d);
    }
    void mission(const QString& name, const QByteArray& schedule, const Files& more = {})
    {
        Files files = more;
        // Inserted last, so the given schedule wins over a mission.json among the extra files.
        files.insert("mission.json", missionJson(schedule));
        agent(name, "# " + name.toUtf8() + "\n", files);
    }
    // Writes the folder that the engine would leave behind. The store learns of it at its next
    // refresh, not from this call.
    void pullRun(const QString& agentName, const QDateTime& when, const QByteArray& status = "done",
                 const QByteArray& kind = "pull", const Files& more = {})
    {
        Files f{{"input.md", "Pull\n"}, {"status", status + '\n'}, {"kind", kind + '\n'}};
        // Extra files replace the defaults of the same name.
        for (auto it = more.begin(); it != more.end(); ++it)
            f.insert(it.key(), it.value());
        run(agentName, idAt(when), f);
    }
    // One tick at `when`; every pull it launches leaves a finished run started then and is
    // answered with its id, as the engine would. Gives the arguments launched by this tick.
    QList<QStringList> tickAt(const QDateTime& when, bool enginePulls = true)
    {
        // Calls from earlier ticks stay in the launcher's list, so this tick's own begin at this
        // index.
        const qsizetype before = launcher.calls.size();
        clock.set(when.toMSecsSinceEpoch());
        store->refresh(); // what the refresh timer has done since the last tick
        schedules->tick(*store);
        QList<QStringList> launched;
        // The size is read again on each round, because answering a pull can append the next one,
        // which then has to be answered here too.
        for (qsizetype i = before; i < launcher.calls.size(); ++i) {
            // A copy, not a reference: the answer below may append to the list and move its
            // elements.
            const QStringList args = launcher.calls[i].args;
            launched.append(args);
            if (enginePulls && args.value(0) == QLatin1String("pull")) {
                // The run must be on disk before the answer is given, so that the id in the answer
                // names a folder that exists.
                pullRun(args.value(1), when);
                launcher.calls[i].started(idAt(when)); // may launch the next queued pull
            }
        }
        return launched;
    }
    // Leaves out "limits" and "stop", so that cases about pulls need not care whether the usage
    // job ran in the same tick.
    QStringList pulled(const QList<QStringList>& launched) const
    {
        QStringList names;
        for (const QStringList& args : launched)
            if (args.value(0) == QLatin1String("pull"))
                names.append(args.value(1));
        return names;
    }
};

class ScheduleClockTest : public ::testing::Test {
protected:
    // Held for the length of a test. Times without a Z, run ids and the schedule clock's zone
    // depend on it.
    TimeZoneScope zone{"America/New_York"};
};

struct TickCase {
    const char* name;
    // The cases fix which field decides: onceAt before all others, with window and weekdays
    // ignored; then a readable dailyAt; then everyHours above 0; then everyMinutes above 0. If
    // none of these is usable, the mission is not pulled by the clock.
    QByteArray schedule;
    // Matters for daily times only from here on: made at 09:30, a 09:00 mission waits for the next
    // day. An interval mission without any pull is due at the first tick instead.
    const char* created;
    QList<const char*> pulls; // pulls already made, by start time (finished)
    // Given in rising order, as the clock is set to each in turn. A gap between two ticks plays
    // the part of a machine that was asleep.
    QList<const char*> ticks;
    QList<bool> fires; // per tick
};

} // namespace

// For everyDays the last pull counts, with an hour of grace. With 2 days, a pull at 09:59 on the
// 5th allows the one at 09:00:30 on the 7th, 47 hours and 90 seconds later. A pull at 11:00 does
// not, as only 46 hours have passed, and the next comes on the 8th. Weekdays run from 1 for Sunday
// to 7 for Saturday, unlike Qt's numbering, which starts with Monday: Friday 9 January is 6.
TEST_F(ScheduleClockTest, SchedulesFireAtTheirTimes)
{
    // 2026-01-05 is a Monday; New York is on standard time (UTC-5).
    const QList<TickCase> cases = {
        {"daily, before and after the hour",
         R"({"dailyAt": "09:00"})",
         "2026-01-05T08:58:00",
         {},
         {"2026-01-05T08:59:00", "2026-01-05T09:00:00", "2026-01-05T09:01:00", "2026-01-06T08:59:30",
          "2026-01-06T09:00:30"},
         {false, true, false, false, true}},
        {"daily, started after the time: the first pull comes the next day",
         R"({"dailyAt": "09:00"})",
         "2026-01-05T09:30:00",
         {},
         {"2026-01-05T09:31:00", "2026-01-05T09:32:00", "2026-01-06T09:00:10"},
         {false, false, true}},
        {"daily, asleep over the time: the first tick after waking pulls",
         R"({"dailyAt": "09:00"})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00", "2026-01-05T11:47:00", "2026-01-05T11:48:00"},
         {false, true, false}},
        {"daily, pulls by hand before the time do not block it",
         R"({"dailyAt": "09:00"})",
         "2026-01-05T08:58:00",
         {"2026-01-04T09:10:00", "2026-01-05T08:50:00"},
         {"2026-01-05T09:01:00"},
         {true}},
        {"daily, a pull since the time blocks it",
         R"({"dailyAt": "09:00"})",
         "2026-01-05T08:59:30",
         {"2026-01-05T09:00:20"},
         {"2026-01-05T09:01:00"},
         {false}},
        {"daily, 7:05 reads as 07:05",
         R"({"dailyAt": "7:05"})",
         "2026-01-05T07:04:00",
         {},
         {"2026-01-05T07:05:30"},
         {true}},
        {"daily with seconds gives no time: never by itself",
         R"({"dailyAt": "07:05:00"})",
         "2026-01-05T07:04:00",
         {},
         {"2026-01-05T07:05:30", "2026-01-06T07:05:30"},
         {false, false}},
        {"daily without a time falls back to the interval",
         R"({"dailyAt": "soon", "everyHours": 1})",
         "2026-01-05T07:00:00",
         {},
         {"2026-01-05T07:01:00", "2026-01-05T07:30:00", "2026-01-05T08:01:00"},
         {true, false, true}},
        {"daily time wins over the interval",
         R"({"dailyAt": "09:00", "everyMinutes": 5})",
         "2026-01-05T08:50:00",
         {},
         {"2026-01-05T08:51:00", "2026-01-05T09:00:00", "2026-01-05T09:05:00", "2026-01-05T09:10:00"},
         {false, true, false, false}},
        {"every 5 minutes",
         R"({"everyMinutes": 5})",
         "2026-01-05T08:03:00",
         {"2026-01-05T08:00:00"},
         {"2026-01-05T08:04:00", "2026-01-05T08:05:00", "2026-01-05T08:06:00", "2026-01-05T08:10:00"},
         {false, true, false, true}},
        {"hours beat minutes",
         R"({"everyMinutes": 5, "everyHours": 2})",
         "2026-01-05T08:09:00",
         {"2026-01-05T08:00:00"},
         {"2026-01-05T08:10:00", "2026-01-05T09:59:00", "2026-01-05T10:00:00"},
         {false, false, true}},
        {"every 0 minutes never fires",
         R"({"everyMinutes": 0})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00", "2026-01-05T08:02:00", "2026-01-05T12:00:00"},
         {false, false, false}},
        {"every -3 minutes never fires",
         R"({"everyMinutes": -3})",
         "2026-01-05T08:00:00",
         {"2026-01-01T08:00:00"},
         {"2026-01-05T08:01:00", "2026-01-05T08:02:00"},
         {false, false}},
        {"a 0-hour interval leaves the minutes in charge",
         R"({"everyMinutes": 5, "everyHours": 0})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00", "2026-01-05T08:02:00", "2026-01-05T08:06:00"},
         {true, false, true}},
        {"weekdays 2...6 skip the weekend",
         R"({"everyHours": 1, "weekdays": [2, 3, 4, 5, 6]})",
         "2026-01-09T10:00:00",
         {},
         {"2026-01-09T23:30:00", "2026-01-10T10:00:00", "2026-01-11T10:00:00", "2026-01-12T10:00:00"},
         {true, false, false, true}},
        {"weekday 1 is Sunday",
         R"({"everyHours": 1, "weekdays": [1]})",
         "2026-01-10T10:00:00",
         {},
         {"2026-01-10T10:01:00", "2026-01-11T10:00:00", "2026-01-12T10:00:00"},
         {false, true, false}},
        {"weekday 7 is Saturday, also just before midnight",
         R"({"everyHours": 1, "weekdays": [7]})",
         "2026-01-09T23:00:00",
         {},
         {"2026-01-09T23:59:00", "2026-01-10T23:59:00", "2026-01-11T00:00:30"},
         {false, true, false}},
        {"an empty weekday list stops it",
         R"({"everyMinutes": 5, "weekdays": []})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00", "2026-01-06T08:01:00"},
         {false, false}},
        {"weekdays out of range name no day",
         R"({"everyMinutes": 5, "weekdays": [0, -1, -7, 8, 14]})",
         "2026-01-04T08:00:00",
         {},
         {"2026-01-04T08:01:00", "2026-01-05T08:01:00", "2026-01-06T08:01:00", "2026-01-07T08:01:00",
          "2026-01-08T08:01:00", "2026-01-09T08:01:00", "2026-01-10T08:01:00"},
         {false, false, false, false, false, false, false}},
        {"the window holds both ends",
         R"({"everyMinutes": 1, "startAt": 1767621600, "endAt": 1767621720})",
         // 1767621600 is 2026-01-05T09:00:00 local
         "2026-01-05T08:58:00",
         {},
         {"2026-01-05T08:59:59", "2026-01-05T09:00:00", "2026-01-05T09:01:00", "2026-01-05T09:02:00",
          "2026-01-05T09:02:01"},
         {false, true, true, true, false}},
        {"once, in the past and never pulled",
         R"({"onceAt": 1767600000})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00", "2026-01-05T08:02:00"},
         {true, false}},
        {"once, but pulled by hand already",
         R"({"onceAt": 1767600000})",
         "2026-01-05T08:00:00",
         {"2026-01-04T08:00:00"},
         {"2026-01-05T08:01:00"},
         {false}},
        {"once, at the moment and after it",
         R"({"onceAt": 1767621600})",
         "2026-01-05T08:58:00",
         {},
         {"2026-01-05T08:59:59", "2026-01-05T09:00:00", "2026-01-05T09:01:00"},
         {false, true, false}},
        {"once ignores the window and the weekdays",
         R"({"onceAt": 1767600000, "weekdays": [], "endAt": 1000, "everyMinutes": 1})",
         "2026-01-05T08:00:00",
         {},
         {"2026-01-05T08:01:00"},
         {true}},
        {"every 2 days at a time",
         R"({"dailyAt": "09:00", "everyDays": 2})",
         "2026-01-05T08:59:00",
         {},
         {"2026-01-05T09:00:00", "2026-01-06T09:00:00", "2026-01-07T09:00:00", "2026-01-08T09:00:00",
          "2026-01-09T09:00:00"},
         {true, false, true, false, true}},
        {"every 2 days: a pull up to an hour late keeps the rhythm",
         R"({"dailyAt": "09:00", "everyDays": 2})",
         "2026-01-05T08:59:00",
         {},
         {"2026-01-05T09:59:00", "2026-01-06T09:00:30", "2026-01-07T09:00:30"},
         {true, false, true}},
        {"every 2 days: a later pull is not followed earlier than 2 days",
         R"({"dailyAt": "09:00", "everyDays": 2})",
         "2026-01-05T08:59:00",
         {},
         {"2026-01-05T11:00:00", "2026-01-07T09:00:30", "2026-01-08T09:00:30"},
         {true, false, true}},
        {"every 3 days counts from the last pull, by hand too",
         R"({"dailyAt": "09:00", "everyDays": 3})",
         "2026-01-05T08:59:00",
         {"2026-01-04T09:00:00"},
         {"2026-01-05T09:00:00", "2026-01-06T09:00:00", "2026-01-07T09:00:00", "2026-01-08T09:00:00"},
         {false, false, true, false}},
        {"every 1 day is every day",
         R"({"dailyAt": "09:00", "everyDays": 1})",
         "2026-01-05T08:59:00",
         {},
         {"2026-01-05T09:00:00", "2026-01-06T09:00:00"},
         {true, true}},

        // 2025-03-09: clocks jump from 02:00 EST to 03:00 EDT (07:00Z).
        {"spring forward: a skipped time fires once, at the jump",
         R"({"dailyAt": "02:30"})",
         "2025-03-09T06:50:00Z",
         {},
         {"2025-03-09T06:59:00Z", "2025-03-09T07:00:00Z", "2025-03-09T07:01:00Z", "2025-03-09T07:30:00Z",
          "2025-03-09T07:31:00Z", "2025-03-10T06:30:00Z"},
         {false, true, false, false, false, true}},
        {"spring forward: a time after the jump keeps its wall time",
         R"({"dailyAt": "09:00"})",
         "2025-03-09T12:58:00Z",
         {},
         {"2025-03-09T13:00:00Z", "2025-03-09T14:00:00Z"},
         {true, false}},
        // 2025-11-02: clocks fall back from 02:00 EDT to 01:00 EST (06:00Z); 01:30 comes twice.
        {"fall back: a repeated time fires once, the first time",
         R"({"dailyAt": "01:30"})",
         "2025-11-02T05:00:00Z",
         {},
         {"2025-11-02T05:29:00Z", "2025-11-02T05:30:00Z", "2025-11-02T05:31:00Z", "2025-11-02T06:29:00Z",
          "2025-11-02T06:30:00Z", "2025-11-02T06:31:00Z", "2025-11-03T06:30:00Z"},
         {false, true, false, false, false, false, true}},
        {"fall back: started between the two, no pull that day",
         R"({"dailyAt": "01:30"})",
         "2025-11-02T05:45:00Z",
         {},
         {"2025-11-02T06:29:00Z", "2025-11-02T06:30:00Z", "2025-11-02T06:31:00Z"},
         {false, false, false}},
    };

    // In the time-change cases a daily time stands for one moment a day. 02:30 does not exist on 9
    // March and fires at the jump, 07:00Z. 01:30 comes at 05:30Z and 06:30Z on 2 November, and
    // only the first counts: a clock started at 05:45Z has missed it, and the second does not make
    // up for it.
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The inner loop indexes fires by the tick, so a table row with unequal lists must stop
        // here.
        ASSERT_EQ(c.ticks.size(), c.fires.size());
        ClockRig rig;
        rig.mission("mission-m", c.schedule);
        // Earlier pulls are written before the store is made, so they are already known at the
        // first tick.
        for (const char* p : c.pulls)
            rig.pullRun("mission-m", at(p));
        rig.start(at(c.created));
        for (qsizetype i = 0; i < c.ticks.size(); ++i) {
            // A pull that fires leaves a finished run behind, and the following ticks are judged
            // against it. This is why a daily case expects true and then false a minute later.
            const QStringList pulled = rig.pulled(rig.tickAt(at(c.ticks[i])));
            EXPECT_EQ(pulled, c.fires[i] ? QStringList{"mission-m"} : QStringList()) << "tick at " << c.ticks[i];
        }
    }
}

TEST_F(ScheduleClockTest, TheMinuteTimerPullsThroughTheLauncherWithTheAgentsModel)
{
    ClockRig rig;
    rig.mission("mission-a", R"({"everyMinutes": 5})");
    rig.mission("mission-b", R"({"everyHours": 1})");
    rig.mission("mission-c", R"({"dailyAt": "23:59"})");
    rig.agent("chat");
    rig.model = {"--model", "opus"};
    rig.start(at("2026-01-05T08:00:00"));
    // One millisecond short of a minute: nothing may be launched when the store is made or before
    // the first full interval.
    rig.scheduler.advance(59'999);
    EXPECT_TRUE(rig.launcher.calls.isEmpty());
    rig.scheduler.advance(1); // the first tick, 60 s after the store was made

    // "limits" comes first, then the due missions by name. Both start within the same tick,
    // without the spreading that the ten missions further down get. "mission-c" is not due before
    // 23:59, and "chat" has no schedule.
    QList<QStringList> args;
    for (const auto& call : rig.launcher.calls) {
        args.append(call.args);
        EXPECT_TRUE(call.temps.isEmpty());
    }
    EXPECT_EQ(args,
              (QList<QStringList>{
                  {"limits"}, {"pull", "mission-a", "--model", "opus"}, {"pull", "mission-b", "--model", "opus"}}));
    EXPECT_EQ(rig.logs, (QStringList{"schedule: pulling mission-a (Every 5 minutes)",
                                     "schedule: pulling mission-b (Every hour)"}));
    EXPECT_EQ(rig.schedules->lastCheck(), at("2026-01-05T08:01:00"));

    // Without a model setting the pull is the name alone. (The engine answered the first pulls
    // with no run, so both missions are still due.)
    const auto first = rig.launcher.calls;
    // Goes over a copy, since an answer can add calls to the launcher's own list.
    for (const auto& call : first)
        if (call.args.value(0) == QLatin1String("pull"))
            call.started(std::nullopt);
    rig.model.clear();
    // Emptied so that the indexes below belong to the second tick. "limits" does not come again,
    // as 60 of its 900 seconds have passed.
    rig.launcher.calls.clear();
    rig.scheduler.advance(60'000);
    ASSERT_EQ(rig.launcher.calls.size(), 2);
    EXPECT_EQ(rig.launcher.calls[0].args, (QStringList{"pull", "mission-a"}));
    EXPECT_EQ(rig.launcher.calls[1].args, (QStringList{"pull", "mission-b"}));
}

TEST_F(ScheduleClockTest, PausedArchivedHiddenAndWorkingMissionsAreSkipped)
{
    struct Case {
        const char* name;
        Files more;               // extra files of the agent folder
        std::optional<Files> run; // one pull of the mission
        bool pulls;
    };
    const QByteArray pid = QByteArray::number(kLivePid);
    // The three kinds pull, report and check block a new pull while they are working, but a chat
    // does not. Pausing, archiving and hiding are looked up in the mission's own files and need no
    // run.
    const QList<Case> cases = {
        {"active", {}, std::nullopt, true},
        {"paused", {{"done", "paused\n"}}, std::nullopt, false},
        {"archived", {{"archived", "1767600000"}}, std::nullopt, false},
        {"hidden", {{"agent.json", R"({"hidden": true})"}}, std::nullopt, false},
        {"a pull working", {}, Files{{"status", "working"}, {"kind", "pull"}, {"pid", pid}}, false},
        {"a team report working", {}, Files{{"status", "working"}, {"kind", "report"}, {"pid", pid}}, false},
        {"a watch check working", {}, Files{{"status", "working"}, {"kind", "check"}, {"pid", pid}}, false},
        // A chat turn is not a pull; a pull whose process is gone has died.
        {"a chat working", {}, Files{{"status", "working"}, {"kind", "chat"}, {"pid", pid}}, true},
        {"a pull whose process is gone", {}, Files{{"status", "working"}, {"kind", "pull"}, {"pid", "999999"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRig rig;
        rig.mission("mission-m", R"({"everyMinutes": 1})", c.more);
        if (c.run) {
            // A copy, because the table is const and the input file still has to be added.
            Files f = *c.run;
            f.insert("input.md", "Pull\n");
            // The tick comes 70 s after this run began, past the one-minute interval. The mission
            // is due by time in all cases, so a missing pull can only come from its state.
            rig.run("mission-m", idAt(at("2026-01-05T08:00:30")), f);
        }
        rig.start(at("2026-01-05T08:00:40"));
        const QStringList pulled = rig.pulled(rig.tickAt(at("2026-01-05T08:01:40")));
        EXPECT_EQ(pulled, c.pulls ? QStringList{"mission-m"} : QStringList());
    }
}

TEST_F(ScheduleClockTest, TheMissionsSwitch)
{
    struct Case {
        const char* name;
        bool allowed, missions, telegram, reports;
        bool pulls;
    };
    // Missions that are switched off are still pulled when Telegram is on and sends reports, since
    // those reports need them; both conditions must hold. The permission stands above all
    // switches: without it nothing is pulled.
    const Case cases[] = {
        {"missions on", true, true, false, false, true},
        {"missions off", true, false, false, false, false},
        {"missions off, Telegram sending reports", true, false, true, true, true},
        {"missions off, Telegram on without digests or briefs", true, false, true, false, false},
        {"missions off, Telegram off", true, false, false, true, false},
        {"missions not allowed", false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRig rig;
        rig.missionsAllowed = c.allowed;
        rig.missionsSwitch = c.missions;
        rig.telegramSwitch = c.telegram;
        rig.telegramReports = c.reports;
        rig.mission("mission-m", R"({"everyMinutes": 1})");
        rig.start(at("2026-01-05T08:00:00"));
        EXPECT_EQ(rig.pulled(rig.tickAt(at("2026-01-05T08:01:00"))),
                  c.pulls ? QStringList{"mission-m"} : QStringList());
        // The tick is counted whether or not missions were looked at.
        EXPECT_EQ(rig.schedules->lastCheck(), at("2026-01-05T08:01:00"));
    }
}

TEST_F(ScheduleClockTest, TheUsageJobRunsAtMostEvery900Seconds)
{
    struct Case {
        const char* name;
        Flavor edition;
        bool usageSwitch, lite;
        bool runs;
    };
    // The edition decides whether the switch matters: it is ignored for hobbet, obeyed for mossby
    // and without effect for lumora, which does not run the job at all. Lite mode stops the job
    // even in the edition that ignores the switch.
    const Case cases[] = {
        {"full edition, switch on", Flavor::hobbet, true, false, true},
        {"full edition, switch off", Flavor::hobbet, false, false, true},
        {"public edition, switch on", Flavor::mossby, true, false, true},
        {"public edition, switch off", Flavor::mossby, false, false, false},
        {"team edition, whose set lacks usage", Flavor::lumora, true, false, false},
        {"lite mode", Flavor::hobbet, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRig rig;
        rig.edition = c.edition;
        rig.usageSwitch = c.usageSwitch;
        rig.lite = c.lite;
        rig.start(at("2026-01-05T08:00:00"));
        QList<int> minutes; // the ticks that started "limits"
        // Tick 1 starts the job because nothing has been recorded yet. Tick 16 is exactly 900 s
        // later and already counts, then tick 31. "limits" is not answered here, so the spacing
        // runs from the launch and not from its end.
        for (int m = 1; m <= 32; ++m)
            for (const QStringList& args : rig.tickAt(at("2026-01-05T08:00:00").addSecs(60 * m)))
                if (args == QStringList{"limits"})
                    minutes.append(m);
        EXPECT_EQ(minutes, c.runs ? (QList<int>{1, 16, 31}) : QList<int>()); // 900 s apart, 900 included
    }
}

TEST_F(ScheduleClockTest, UsageFollowsLimitsWhateverItsOutcome)
{
    ClockRig rig;
    rig.start(at("2026-01-05T08:00:00"));
    EXPECT_EQ(rig.schedules->lastCheck(), at("2026-01-05T08:00:00")) << "daily times count from the clock's start";
    // The distant past makes the job due at the first tick, without a special case for a fresh
    // start.
    EXPECT_EQ(rig.schedules->lastRecord(), AgentStore::distantPast());
    rig.tickAt(at("2026-01-05T08:01:00"));
    ASSERT_EQ(rig.launcher.calls.size(), 1);
    ASSERT_EQ(rig.launcher.calls[0].args, QStringList{"limits"});
    ASSERT_TRUE(rig.launcher.calls[0].started);
    // The time is noted at the launch, while "limits" is still unanswered, so a slow engine does
    // not get a second one in the meantime.
    EXPECT_EQ(rig.schedules->lastRecord(), at("2026-01-05T08:01:00"));
    // No id stands for a failed launch. "usage" has to follow even so, and it must wait for this
    // answer, as the two are not started side by side.
    rig.launcher.calls[0].started(std::nullopt); // limits failed
    ASSERT_EQ(rig.launcher.calls.size(), 2);
    EXPECT_EQ(rig.launcher.calls[1].args, (QStringList{"usage", "today"}));
    // Nothing follows "usage", so it is launched without a callback.
    EXPECT_FALSE(rig.launcher.calls[1].started);
}

TEST_F(ScheduleClockTest, LiteModeLeavesTheUsageRecordTimeAlone)
{
    ClockRig rig;
    rig.lite = true;
    rig.start(at("2026-01-05T08:00:00"));
    // Twenty ticks are more than the 900 s spacing, so the job would have come up twice without
    // lite mode.
    for (int m = 1; m <= 20; ++m)
        rig.tickAt(at("2026-01-05T08:00:00").addSecs(60 * m));
    EXPECT_TRUE(rig.launcher.calls.isEmpty());
    EXPECT_EQ(rig.schedules->lastRecord(), AgentStore::distantPast());
    rig.lite = false;
    // The first tick after lite mode starts the job. Had the skipped ticks been recorded, the one
    // at 08:20 would have held it back until 08:35.
    EXPECT_EQ(rig.tickAt(at("2026-01-05T08:21:00")), (QList<QStringList>{{"limits"}}));
}

TEST_F(ScheduleClockTest, AHungPullIsStoppedWhenItsMissionFallsDue)
{
    const QByteArray pid = QByteArray::number(kLivePid);
    // A pull that has not ended and whose process is alive: to the store it is at work, however
    // long it takes.
    const Files working{{"input.md", "Pull\n"}, {"status", "working\n"}, {"kind", "pull\n"}, {"pid", pid}};
    // Differs from the pull above in its kind alone, apart from the input text.
    const Files chat{{"input.md", "Hi\n"}, {"status", "working\n"}, {"kind", "chat\n"}, {"pid", pid}};

    // A pull working for 3 hours with its process alive: the hourly mission stops it and
    // starts the new pull once the stop has ended.
    {
        ClockRig rig;
        rig.mission("mission-m", R"({"everyHours": 1})");
        rig.run("mission-m", idAt(at("2026-01-05T05:00:00")), working);
        rig.start(at("2026-01-05T08:00:00"));
        // Passing false leaves the calls unanswered, so that the moment between the stop and the
        // new pull can be looked at.
        const QList<QStringList> launched = rig.tickAt(at("2026-01-05T08:01:00"), false);
        EXPECT_EQ(launched, (QList<QStringList>{{"limits"}, {"stop", "mission-m"}}));
        EXPECT_TRUE(rig.logs.contains("schedule: stopping mission-m, its pull has been working since 20260105-050000"))
            << rig.logs.join('\n').toStdString();
        ASSERT_TRUE(rig.launcher.calls[1].started);
        // The new pull waits for the stop to be answered and starts even though the answer carries
        // no id. Starting it earlier would put two pulls of one mission side by side.
        rig.launcher.calls[1].started(std::nullopt);
        ASSERT_EQ(rig.launcher.calls.size(), 3);
        EXPECT_EQ(rig.launcher.calls[2].args, (QStringList{"pull", "mission-m"}));
        EXPECT_TRUE(rig.logs.contains("schedule: pulling mission-m (Every hour)"));
    }
    struct Case {
        const char* name;
        const char* started; // the working pull's start
        bool chatWorking;
        QList<QStringList> launched;
    };
    // The tick is at 08:01, so a start at 06:02 makes 1 h 59 min and one at 06:01 exactly 2 h,
    // which is enough. In the chat case the pull is 3 hours old, but "stop" takes the mission's
    // name and not a run, so it would not spare the chat.
    const QList<Case> cases = {
        {"a pull working for 1 h 59 min still counts", "2026-01-05T06:02:00", false, {}},
        {"the limit is 2 h", "2026-01-05T06:01:00", false, {{"stop", "mission-m"}}},
        {"a chat of the mission under way is not cut off", "2026-01-05T05:00:00", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRig rig;
        rig.lite = true; // keeps the usage job out of the list
        rig.mission("mission-m", R"({"everyHours": 1})");
        rig.run("mission-m", idAt(at(c.started)), working);
        if (c.chatWorking)
            rig.run("mission-m", idAt(at("2026-01-05T07:59:00")), chat);
        rig.start(at("2026-01-05T08:00:00"));
        // The pull after the stop is not in the list, because the stop stays unanswered here.
        EXPECT_EQ(rig.tickAt(at("2026-01-05T08:01:00"), false), c.launched);
    }
    // Not due: a stuck pull of a daily mission is left alone until the daily time.
    {
        ClockRig rig;
        rig.lite = true;
        rig.mission("mission-m", R"({"dailyAt": "09:00"})");
        // Working for almost 24 hours at the first tick, far over the limit. Age alone is not
        // enough; the stop comes when the mission is due.
        rig.run("mission-m", idAt(at("2026-01-04T09:00:00")), working);
        rig.start(at("2026-01-05T08:58:00"));
        EXPECT_EQ(rig.tickAt(at("2026-01-05T08:59:00"), false), QList<QStringList>());
        EXPECT_EQ(rig.tickAt(at("2026-01-05T09:00:00"), false), (QList<QStringList>{{"stop", "mission-m"}}));
    }
}

TEST_F(ScheduleClockTest, APidlessWorkingPullThatWentStaleNoLongerBlocks)
{
    // The store reads a working run without a process id, untouched for an hour, as died;
    // the clock then pulls without stopping anything.
    ClockRig rig;
    rig.lite = true;
    rig.mission("mission-m", R"({"everyMinutes": 5})");
    // The run's files carry the real time as their modification time, so the manual clock has to
    // start at the real present for an hour without a change to mean anything.
    const QDateTime now = QDateTime::currentDateTime();
    // There is neither a status nor a pid file. The run began 10 minutes ago, twice the interval,
    // so the mission is due at both ticks and only the state of this run holds the first pull
    // back.
    rig.run("mission-m", idAt(now.addSecs(-600)), {{"input.md", "Pull\n"}, {"kind", "pull\n"}});
    rig.start(now);
    EXPECT_EQ(rig.tickAt(now.addSecs(60), false), QList<QStringList>()); // fresh: it may still be starting
    // More than two hours old by now, yet no "stop" goes first: the run is taken for dead, and a
    // dead run has nothing to stop.
    EXPECT_EQ(rig.tickAt(now.addSecs(2 * 3600), false), (QList<QStringList>{{"pull", "mission-m"}}));
}

TEST_F(ScheduleClockTest, AnUnusableIntervalIsLoggedOnce)
{
    ClockRig rig;
    rig.lite = true;
    rig.mission("mission-m", R"({"everyMinutes": 0})");
    rig.mission("mission-n", R"({"everyMinutes": -2, "everyHours": 0})");
    rig.start(at("2026-01-05T08:00:00"));
    // Three ticks meet the same bad schedules, but the log below holds one line per mission.
    // Repeating it each minute would flood the log.
    for (int m = 1; m <= 3; ++m)
        EXPECT_TRUE(rig.tickAt(at("2026-01-05T08:00:00").addSecs(60 * m)).isEmpty());
    // The line names the unusable fields that are present, so "mission-n" lists both of its
    // values.
    EXPECT_EQ(rig.logs, (QStringList{"schedule: ignoring everyMinutes 0 of mission-m",
                                     "schedule: ignoring everyMinutes -2 and everyHours 0 of mission-n"}));
}

TEST_F(ScheduleClockTest, MissionsAreLaunchedInNameOrder)
{
    ClockRig rig;
    rig.lite = true;
    // Made out of order on purpose, so that the order of creation cannot pass for the order by
    // name.
    for (const char* name : {"mission-c", "mission-a", "mission-b"})
        rig.mission(name, R"({"everyMinutes": 10})");
    // Has the same interval as the others, so its absence below is due to the pause.
    rig.mission("mission-d", R"({"everyMinutes": 10})", {{"done", "paused\n"}});
    rig.start(at("2026-01-05T08:00:00"));
    EXPECT_EQ(rig.pulled(rig.tickAt(at("2026-01-05T08:01:00"))), (QStringList{"mission-a", "mission-b", "mission-c"}));
}

namespace {

// Ten missions due at the same tick, each pulled every hour, never pulled yet.
void tenDue(ClockRig& rig)
{
    // Without the usage job the launcher's list holds nothing but calls for missions, which the
    // tests below count by position.
    rig.lite = true;
    // One digit per name keeps the order by name equal to the order by number.
    for (int i = 0; i < 10; ++i)
        rig.mission(QStringLiteral("mission-%1").arg(i), R"({"everyHours": 1})");
}

// Gives positions in the launcher's list instead of the calls themselves. They stay right when the
// list grows, and the caller can answer the call behind them.
QList<qsizetype> pullCalls(const ClockRig& rig)
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < rig.launcher.calls.size(); ++i)
        if (rig.launcher.calls[i].args.value(0) == QLatin1String("pull"))
            out.append(i);
    return out;
}

} // namespace

TEST_F(ScheduleClockTest, DuePullsStartAFewAtATimeSpreadOverTheMinute)
{
    ClockRig rig;
    tenDue(rig);
    const QDateTime made = at("2026-01-05T08:00:00");
    rig.start(made);
    rig.scheduler.advance(60'000); // the first tick

    // Each launch answered at once: ten starts 5 s apart (50 s over ten), all before the next tick.
    QList<qint64> startedAt;
    QStringList order;
    qsizetype seen = 0;
    // The first tick is at 60 s and 59 steps of one second lead to 119 s, just before the second
    // tick, which would find the unpulled missions due again.
    for (int step = 0; step < 59; ++step) {
        for (; seen < rig.launcher.calls.size(); ++seen) {
            // Copied because the answer below can append to the list while this call is still in
            // use.
            const auto call = rig.launcher.calls[seen];
            ASSERT_EQ(call.args.value(0), QLatin1String("pull"));
            // Whole seconds since the store was made, so the first start reads 60.
            startedAt.append((rig.clock.nowMs() - made.toMSecsSinceEpoch()) / 1000);
            order.append(call.args.value(1));
            // Answered at once, so the cap on open launches plays no part and the spacing alone
            // sets the pace.
            call.started(std::nullopt);
        }
        rig.scheduler.advance(1000);
    }
    EXPECT_EQ(startedAt, (QList<qint64>{60, 65, 70, 75, 80, 85, 90, 95, 100, 105}));
    EXPECT_EQ(order.size(), 10);
    EXPECT_TRUE(rig.schedules->queued().isEmpty());
}

TEST_F(ScheduleClockTest, NoMoreThanTheCapOfPullLaunchesIsUnderWay)
{
    ClockRig rig;
    tenDue(rig);
    rig.start(at("2026-01-05T08:00:00"));
    // An engine that never answers: three launches, however long the wait and however many ticks.
    rig.scheduler.advance(5 * 60'000);
    // Three open launches and seven waiting make up the ten missions. The later ticks find the
    // same missions still due and must not queue them a second time.
    ASSERT_EQ(pullCalls(rig).size(), 3);
    EXPECT_EQ(rig.schedules->queued().size(), 7);
    // One answer frees one place, at once: its start is long overdue.
    rig.launcher.calls[pullCalls(rig).at(1)].started(std::nullopt);
    // Four launches less one answer leaves three open, so the cap is reached again and the next
    // minute adds nothing.
    EXPECT_EQ(pullCalls(rig).size(), 4);
    rig.scheduler.advance(60'000);
    EXPECT_EQ(pullCalls(rig).size(), 4);
}

TEST_F(ScheduleClockTest, EveryDueMissionIsPulledOnceWhateverTheEngineAndTheStoreLag)
{
    // A slow engine (each launch answers 8 s after it began; the first pull of every third
    // mission fails) and a store that lists new runs only at its 1.5 s refresh, across four ticks.
    ClockRig rig;
    tenDue(rig);
    const QDateTime made = at("2026-01-05T08:00:00");
    rig.start(made);
    QMap<QString, int> launches, runs;
    int widest = 0;
    QSet<qsizetype> answered;
    // Answers are kept with their moment and given later, which lets launches overlap as they
    // would with a real engine.
    QList<std::pair<qint64, qsizetype>> due; // answer moment, call index
    qsizetype seen = 0;
    // 480 steps of half a second make the four minutes.
    for (int step = 0; step < 4 * 60 * 2; ++step) {
        rig.scheduler.advance(500);
        const qint64 now = rig.clock.nowMs();
        for (; seen < rig.launcher.calls.size(); ++seen) {
            const auto& call = rig.launcher.calls[seen];
            ASSERT_EQ(call.args.value(0), QLatin1String("pull")) << call.args.join(' ').toStdString();
            ++launches[call.args.value(1)];
            due.append({now + 8000, seen});
        }
        // Launches seen so far less those answered are the ones open now. It is taken before this
        // step's answers, so the peak is not missed.
        widest = std::max(widest, int(seen - answered.size()));
        for (const auto& [when, index] : std::as_const(due)) {
            if (when > now || answered.contains(index))
                continue;
            // Noted before the answer is given, so that later steps skip this entry.
            answered.insert(index);
            const QString name = rig.launcher.calls[index].args.value(1);
            // The names end in 0 to 9, so missions 0, 3, 6 and 9 fail, each at its first launch
            // only.
            const bool fails = name.back().digitValue() % 3 == 0 && launches[name] == 1;
            if (fails) {
                // A failed launch leaves no run, so the mission stays due and a later tick has to
                // queue it again.
                rig.launcher.calls[index].started(std::nullopt);
                continue;
            }
            // Taking off the 8 seconds gives back the moment of the launch, so the run carries its
            // start in the id and not the time of the answer.
            rig.pullRun(name, QDateTime::fromMSecsSinceEpoch(when - 8000), "done");
            ++runs[name];
            rig.launcher.calls[index].started(idAt(QDateTime::fromMSecsSinceEpoch(when - 8000)));
        }
    }
    EXPECT_LE(widest, 3);
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("mission-%1").arg(i);
        SCOPED_TRACE(name.toStdString());
        // The interval is an hour and the test lasts four minutes, so a second run could only come
        // from a mission queued again before its new run was listed.
        EXPECT_EQ(runs.value(name), 1) << "pulled once";
        EXPECT_EQ(launches.value(name), i % 3 == 0 ? 2 : 1) << "a failed launch is tried again at a later tick";
    }
    EXPECT_TRUE(rig.schedules->queued().isEmpty());
}

TEST_F(ScheduleClockTest, AQueuedMissionPausedOrGoneBeforeItsTurnIsNotPulled)
{
    ClockRig rig;
    tenDue(rig);
    rig.start(at("2026-01-05T08:00:00"));
    rig.scheduler.advance(60'000);
    // With ten missions due, the first alone starts on the tick itself. The others are still
    // waiting, which leaves time to change two of them.
    ASSERT_EQ(pullCalls(rig).size(), 1);
    // One mission is paused and the other loses its folder, both after they were queued. The state
    // has to be looked at again when the turn comes, not just when the mission falls due.
    rig.file("mission-5/done", "paused\n");
    QDir(rig.home() + "/mission-7").removeRecursively();
    // Makes the store see both changes before the queue goes on.
    rig.store->refresh();
    QStringList pulled;
    for (int step = 0; step < 59; ++step) {
        for (const qsizetype i : pullCalls(rig)) {
            // The positions cover all pulls so far, so those already answered are passed over by
            // name.
            if (!pulled.contains(rig.launcher.calls[i].args.value(1))) {
                pulled.append(rig.launcher.calls[i].args.value(1));
                rig.launcher.calls[i].started(std::nullopt);
            }
        }
        rig.scheduler.advance(1000);
    }
    // The two missing names cost nothing but their own turn: the missions behind them are still
    // pulled, in order and before the second tick.
    EXPECT_EQ(pulled, (QStringList{"mission-0", "mission-1", "mission-2", "mission-3", "mission-4", "mission-6",
                                   "mission-8", "mission-9"}));
}
