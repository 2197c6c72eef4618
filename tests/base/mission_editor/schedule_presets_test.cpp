// The preset table, building a schedule from a draft's fields, reading one back, and keeping
// stored schedules the presets cannot show when the user leaves the schedule alone.
#include "base/mission_editor/schedule_presets.h"
#include "base/agents/agent.h"
#include "base/mission_editor/mission_draft.h"

#include <gtest/gtest.h>

namespace {

// Has to be defined before kPresetsNow, which copies it while the globals are being initialised.
const QTimeZone kPresetsZone("Europe/Berlin");
// The tests' present moment, a Tuesday at 10:30. The past and future starts in ReadBack are
// counted from it.
const MissionDraft::Context kPresetsNow{QDateTime(QDate(2026, 3, 10), QTime(10, 30), kPresetsZone), kPresetsZone};

using Schedule = Mission::Schedule;
using Days = QList<qint64>;

// Converts to the unit of startAt, endAt and onceAt: seconds since the epoch, as a double.
double secs(const QDateTime& d) { return double(d.toMSecsSinceEpoch()) / 1000.0; }

// Starts from an empty schedule and sets only what the lambda names. Comparing with the result
// therefore also checks that the other fields stayed unset.
Schedule sched(std::function<void(Schedule&)> fill)
{
    Schedule s;
    fill(s);
    return s;
}

// Takes a schedule along the path of a saved mission: into a Mission, into an Agent, and from
// there into a draft that reads its fields back at kPresetsNow.
MissionDraft reopened(const Schedule& s, const QString& kind = QStringLiteral("orbit"))
{
    Mission m;
    m.title = QStringLiteral("T");
    // For "orbit" the kind is left as a new Mission has it, and only another kind is written.
    if (kind != u"orbit")
        m.kind = kind;
    m.schedule = s;
    return MissionDraft(Agent{"mission-t", Agent::defaultIcon, {}, "/h/mission-t", m}, kPresetsNow);
}

TEST(SchedulePresets, Table)
{
    const QStringList labels{"Never",         "Every 15 minutes", "Every 30 minutes",
                             "Every hour",    "Every 4 hours",    "Every day",
                             "Every weekday", "Every week",       QStringLiteral("Custom\u2026")};
    // The position in this array is the preset's number, the same value a draft keeps in its
    // schedule field. Moving a row would change what each number means.
    const std::optional<Schedule> expected[] = {
        std::nullopt,
        sched([](Schedule& s) { s.everyMinutes = 15; }),
        sched([](Schedule& s) { s.everyMinutes = 30; }),
        sched([](Schedule& s) { s.everyHours = 1; }),
        sched([](Schedule& s) { s.everyHours = 4; }),
        sched([](Schedule& s) { s.dailyAt = "08:00"; }),
        sched([](Schedule& s) {
            s.dailyAt = "08:00";
            // Days are counted from 1 for Sunday to 7 for Saturday, so 2 to 6 is Monday to Friday.
            s.weekdays = Days{2, 3, 4, 5, 6};
        }),
        sched([](Schedule& s) {
            s.dailyAt = "08:00";
            s.weekdays = Days{2};
        }),
        sched([](Schedule& s) { s.everyHours = 2; }),
    };
    const auto& table = SchedulePresets::all();
    // Stops the test before the loop can index past the end of a shorter table.
    ASSERT_EQ(table.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table[i].label, labels[i]);
        EXPECT_EQ(table[i].schedule, expected[i]) << i;
    }
}

TEST(SchedulePresets, EachPresetBuilds)
{
    // Hour and minute both have one digit, so the expected "07:05" also checks the leading zeros.
    const QDateTime fivePastSeven(QDate(2026, 3, 10), QTime(7, 5), kPresetsZone);
    struct Case {
        int preset;
        std::optional<Schedule> built;
    };
    const Case cases[] = {
        {0, std::nullopt},
        {1, sched([](Schedule& s) { s.everyMinutes = 15; })},
        {2, sched([](Schedule& s) { s.everyMinutes = 30; })},
        {3, sched([](Schedule& s) { s.everyHours = 1; })},
        {4, sched([](Schedule& s) { s.everyHours = 4; })},
        {5, sched([](Schedule& s) { s.dailyAt = "07:05"; })},
        {6, sched([](Schedule& s) {
             s.dailyAt = "07:05";
             // The draft's weekday is 6 in each case, yet this preset keeps its own five days.
             s.weekdays = Days{2, 3, 4, 5, 6};
         })},
        {7, sched([](Schedule& s) {
             s.dailyAt = "07:05";
             // The weekly preset takes its day from the draft, here 6 for Friday, instead of the 2
             // in the table.
             s.weekdays = Days{6};
         })},
        {8, sched([](Schedule& s) { s.everyHours = 2; })},  // the new draft's custom 2 hours
        {12, sched([](Schedule& s) { s.everyHours = 2; })}, // above the table: custom
        {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        MissionDraft d(kPresetsNow);
        d.schedule = c.preset;
        d.time = fivePastSeven;
        d.weekday = 6;
        EXPECT_EQ(d.builtSchedule(), c.built) << c.preset;
        // A new draft has no stored schedule to preserve, so mission() must agree with
        // builtSchedule(). For a reopened draft the two can differ, as
        // UnshownScheduleSurvivesSaving shows.
        EXPECT_EQ(d.mission().schedule, c.built) << c.preset;
    }
}

TEST(SchedulePresets, CustomRepeat)
{
    struct Case {
        int n;
        QString unit;
        std::optional<Schedule> built;
    };
    // Minutes have a floor of 5, so 3 becomes 5 while 45 stays, and hours have a floor of 1. A
    // unit that is not known, such as "weeks", counts as hours. One day is saved as a plain daily
    // time without everyDays.
    const Case cases[] = {
        {3, "minutes", sched([](Schedule& s) { s.everyMinutes = 5; })},
        {45, "minutes", sched([](Schedule& s) { s.everyMinutes = 45; })},
        {0, "hours", sched([](Schedule& s) { s.everyHours = 1; })},
        {6, "hours", sched([](Schedule& s) { s.everyHours = 6; })},
        {5, "weeks", sched([](Schedule& s) { s.everyHours = 5; })},
        {1, "days", sched([](Schedule& s) { s.dailyAt = "08:00"; })},
        {3, "days", sched([](Schedule& s) {
             s.dailyAt = "08:00";
             // The interval is added to the daily time, not put in its place; 08:00 is the time a
             // new draft starts with.
             s.everyDays = 3;
         })},
    };
    for (const Case& c : cases) {
        MissionDraft d(kPresetsNow);
        d.schedule = SchedulePresets::custom;
        d.customN = c.n;
        d.customUnit = c.unit;
        EXPECT_EQ(d.builtSchedule(), c.built) << c.n << c.unit.toStdString();
    }
}

TEST(SchedulePresets, StartEndAndTasks)
{
    MissionDraft d(kPresetsNow);
    d.startNow = false;
    d.ends = true;
    // The draft is still on Never, and start or end dates alone do not create a schedule.
    EXPECT_FALSE(d.builtSchedule()) << "Never stays never whatever the dates";

    d.schedule = SchedulePresets::everyHour;
    EXPECT_EQ(d.builtSchedule(), sched([&](Schedule& s) {
                  s.everyHours = 1;
                  // Written only because startNow is false; endAt likewise depends on ends.
                  s.startAt = secs(d.startAt);
                  s.endAt = secs(d.endAt);
              }));

    // The hourly preset and the end date are still set on this draft, but a task ignores both and
    // keeps just its one start time.
    d.kind = QStringLiteral("task");
    EXPECT_EQ(d.builtSchedule(), sched([&](Schedule& s) { s.onceAt = secs(d.startAt); }));
    // Starting now leaves a task nothing to wait for, so there is no schedule.
    d.startNow = true;
    EXPECT_FALSE(d.builtSchedule());
}

TEST(SchedulePresets, Hhmm)
{
    EXPECT_EQ(MissionDraft::hhmm(QDateTime(QDate(2026, 1, 1), QTime(7, 5), kPresetsZone)), "07:05");
    EXPECT_EQ(MissionDraft::hhmm(QDateTime(QDate(2026, 1, 1), QTime(23, 59), kPresetsZone)), "23:59");
    // An invalid date and time falls back to 08:00 instead of giving an empty text.
    EXPECT_EQ(MissionDraft::hhmm(QDateTime()), "08:00");
}

TEST(SchedulePresets, ReadBack)
{
    struct Case {
        const char* what;
        Schedule stored;
        int preset;
        int customN;
        QString unit;
    };
    // A schedule that a preset shows leaves the custom fields at the new draft's 2 hours; 45
    // minutes has no preset, so it becomes preset 8 with 45 and "minutes".
    const Case cases[] = {
        {"15 minutes", sched([](Schedule& s) { s.everyMinutes = 15; }), 1, 2, "hours"},
        {"45 minutes", sched([](Schedule& s) { s.everyMinutes = 45; }), 8, 45, "minutes"},
        {"hourly", sched([](Schedule& s) { s.everyHours = 1; }), 3, 2, "hours"},
        {"2 hours", sched([](Schedule& s) { s.everyHours = 2; }), 8, 2, "hours"},
        {"daily, every 1 day", sched([](Schedule& s) {
             s.dailyAt = "07:05";
             // An interval of one day means the same as none, so this reads as "Every day" and not
             // as custom.
             s.everyDays = 1;
         }),
         5, 2, "hours"},
        {"every 3 days", sched([](Schedule& s) {
             s.dailyAt = "07:05";
             s.everyDays = 3;
         }),
         8, 3, "days"},
        {"weekdays unsorted", sched([](Schedule& s) {
             s.dailyAt = "07:05";
             // The five weekdays are recognised in whatever order they were stored.
             s.weekdays = Days{6, 2, 3, 4, 5};
         }),
         6, 2, "hours"},
        {"weekly", sched([](Schedule& s) {
             s.dailyAt = "07:05";
             s.weekdays = Days{4};
         }),
         7, 2, "hours"},
        {"weekend", sched([](Schedule& s) {
             s.dailyAt = "07:05";
             // No preset shows a weekend, so the draft falls back to "Every day". The stored days
             // are not lost: mission() puts them back, as UnshownScheduleSurvivesSaving checks.
             s.weekdays = Days{1, 7};
         }),
         5, 2, "hours"},
        {"nothing", Schedule{}, 0, 2, "hours"},
    };
    for (const Case& c : cases) {
        const MissionDraft d = reopened(c.stored);
        EXPECT_EQ(d.schedule, c.preset) << c.what;
        EXPECT_EQ(d.customN, c.customN) << c.what;
        EXPECT_EQ(d.customUnit, c.unit) << c.what;
        if (c.stored.dailyAt) {
            // Only the time of day is stored, so the date comes from the context's present day.
            EXPECT_EQ(d.time, QDateTime(QDate(2026, 3, 10), QTime(7, 5), kPresetsZone)) << c.what;
        }
    }
    EXPECT_EQ(reopened(sched([](Schedule& s) {
                  s.dailyAt = "07:05";
                  s.weekdays = Days{4};
              })).weekday,
              4);
    // Pieces that are not numbers are skipped; anything but two numbers keeps the default.
    EXPECT_EQ(reopened(sched([](Schedule& s) { s.dailyAt = "7:xx:5"; })).time,
              QDateTime(QDate(2026, 3, 10), QTime(7, 5), kPresetsZone));
    // Three numbers are too many, whereas "7:xx:5" above leaves just 7 and 5 and reads as 07:05.
    EXPECT_EQ(reopened(sched([](Schedule& s) { s.dailyAt = "7:30:15"; })).time, MissionDraft(kPresetsNow).time);
    // Two numbers, but 25 is not an hour, so the default time stays.
    EXPECT_EQ(reopened(sched([](Schedule& s) { s.dailyAt = "25:00"; })).time, MissionDraft(kPresetsNow).time);

    const QDateTime past = kPresetsNow.now.addDays(-2), future = kPresetsNow.now.addDays(2),
                    end = kPresetsNow.now.addDays(9);
    const MissionDraft early = reopened(sched([&](Schedule& s) {
        s.everyHours = 4;
        s.startAt = secs(past);
        s.endAt = secs(end);
    }));
    // A start two days ago has passed, so the draft shows "start now".
    EXPECT_TRUE(early.startNow);
    // The old start is not carried over: the field gets a time one hour after the present, 11:30
    // here, ready for a user who turns startNow off.
    EXPECT_EQ(early.startAt, kPresetsNow.now.addSecs(3600));
    EXPECT_TRUE(early.ends);
    EXPECT_EQ(early.endAt, end);
    const MissionDraft later = reopened(sched([&](Schedule& s) {
        s.everyHours = 4;
        s.startAt = secs(future);
    }));
    EXPECT_FALSE(later.startNow);
    EXPECT_EQ(later.startAt, future);
    // A task's single time comes back through the same startAt field that a repeating mission uses
    // for its start.
    const MissionDraft once = reopened(sched([&](Schedule& s) { s.onceAt = secs(future); }), "task");
    EXPECT_FALSE(once.startNow);
    EXPECT_EQ(once.startAt, future);
}

// A weekend-only mission saved again, with other fields edited, still runs on weekends only.
TEST(SchedulePresets, UnshownScheduleSurvivesSaving)
{
    const Schedule weekend = sched([](Schedule& s) {
        s.dailyAt = "07:05";
        s.weekdays = Days{1, 7};
        // A moment in November 2023, well before the fixed clock, so that this start has passed
        // when the mission is reopened.
        s.startAt = 1700000000;
    });
    MissionDraft d = reopened(weekend);
    d.title = QStringLiteral("Renamed");
    d.brief = QStringLiteral("Other");
    // Title and brief are not part of the schedule, so the stored one comes back whole, with its
    // weekend days and even its past start.
    EXPECT_EQ(d.mission().schedule, weekend);

    // The user changes the time but keeps the preset: the days stay, the new time counts, and
    // the start already passed is dropped as the presets do.
    d.time = QDateTime(QDate(2026, 3, 10), QTime(9, 30), kPresetsZone);
    EXPECT_EQ(d.mission().schedule, sched([](Schedule& s) {
                  s.dailyAt = "09:30";
                  s.weekdays = Days{1, 7};
              }));

    // Weekdays on an interval preset are kept the same way.
    MissionDraft quarter = reopened(sched([](Schedule& s) {
        s.everyMinutes = 15;
        s.weekdays = Days{2, 3, 4, 5, 6};
    }));
    // Changing the end date means the schedule is built again, and the stored weekdays must be
    // carried into the new one.
    quarter.ends = true;
    EXPECT_EQ(quarter.mission().schedule->weekdays, (Days{2, 3, 4, 5, 6}));

    // Another preset chosen: the user has said when it runs.
    d.schedule = SchedulePresets::everyHour;
    // The weekend days are not carried over to a preset the user picked, as they would limit an
    // hourly run nobody restricted.
    EXPECT_EQ(d.mission().schedule, sched([](Schedule& s) { s.everyHours = 1; }));
    d.schedule = SchedulePresets::everyWeek;
    // The weekly preset uses this day, 3 for Tuesday, together with the 09:30 set earlier on the
    // same draft.
    d.weekday = 3;
    EXPECT_EQ(d.mission().schedule, sched([](Schedule& s) {
                  s.dailyAt = "09:30";
                  s.weekdays = Days{3};
              }));

    // Below the floor: kept while untouched, raised once the user edits the repeat.
    MissionDraft fast = reopened(sched([](Schedule& s) { s.everyMinutes = 3; }));
    EXPECT_EQ(fast.mission().schedule, sched([](Schedule& s) { s.everyMinutes = 3; }));
    // Any edit of the repeat ends the protection of the stored value: 4 is below the floor of 5
    // and is raised to it.
    fast.customN = 4;
    EXPECT_EQ(fast.mission().schedule, sched([](Schedule& s) { s.everyMinutes = 5; }));

    // Turning a routine into a task builds the task's schedule.
    MissionDraft task = reopened(weekend);
    task.kind = QStringLiteral("task");
    // The kept weekend schedule must not follow the mission into its new kind. Its start had
    // passed, so the draft is on "start now", and a task that starts now has no schedule.
    EXPECT_FALSE(task.mission().schedule);

    // Saving "Every day" at 08:00 and opening it again gives 08:00 of the day it is opened.
    MissionDraft daily(kPresetsNow);
    daily.schedule = SchedulePresets::everyDay;
    // A later clock for the second opening. If the saved mission held the full date, the result
    // would be 10 March instead of the 17th.
    const MissionDraft::Context nextWeek{kPresetsNow.now.addDays(7), kPresetsZone};
    Mission m = daily.mission();
    const MissionDraft again(Agent{"m", Agent::defaultIcon, {}, "/h/m", m}, nextWeek);
    EXPECT_EQ(again.time, QDateTime(QDate(2026, 3, 17), QTime(8, 0), kPresetsZone));
}

} // namespace
