// The deferred start-up and the developer flags on a hand-driven clock: what runs when, and in
// which order among items due at the same moment.
#include "base/shell/startup_schedule.h"
#include "base/devmodes/dev_mode_table.h"
#include "base/devmodes/fake_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devmodes;

namespace {

// Time moves only when a test advances the scheduler, so the results do not depend on the
// machine's speed. The clock is declared ahead of the scheduler because members are initialised in
// declaration order and the scheduler is built from it.
struct Recorder {
    foundation::ManualClock clock{0};
    foundation::ManualScheduler scheduler{clock};
    std::vector<std::string> did; // "<ms> <what>"

    // The time is read when the hook runs, not when it is made, so the stamp shows the moment of
    // running. The lambda keeps this and the bare pointer: the Recorder must stay in place while
    // hooks are pending, and the text should be a literal.
    StartupServices::Hook hook(const char* what)
    {
        return [this, what] { did.push_back(std::to_string(clock.nowMs()) + " " + what); };
    }

    // Sets all seven hooks. The order of assignment has no bearing on the order of running: the
    // prerequisite check is set first here but runs fourth.
    StartupServices everything()
    {
        StartupServices s;
        s.prerequisiteCheck = hook("prerequisite check");
        s.moveToApplications = hook("move-to-applications check");
        s.otherBuildCheck = hook("other-build check");
        s.permissionsWatcher = hook("permissions watcher");
        s.welcomeOffer = hook("welcome offer");
        s.relayStart = hook("relay client");
        s.iCloudPairStart = hook("iCloud pairing");
        return s;
    }
};

// Puts the program name in front, as in a real argument list, and splits at spaces, so "--settings
// voice" becomes two arguments and no single argument can contain a space.
QStringList argv(const QString& line)
{
    return QStringList{QStringLiteral("zephle")} + line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(StartupSchedule, TheStepsRunAtTheirDelaysInTheirOrder)
{
    Recorder r;
    // The empty second member means there is no background queue. The hooks wait on the scheduler
    // after start(), and nothing is recorded until time is advanced.
    StartupSchedule schedule({&r.scheduler, {}});
    ASSERT_TRUE(schedule.start(r.everything(), {}));

    r.scheduler.advance(999);
    EXPECT_TRUE(r.did.empty()) << "nothing runs inside the first second";
    // This brings the clock to 5999 ms, beyond the last step at 4000 ms, so a step that repeated
    // would show up as still pending.
    r.scheduler.advance(5000);
    EXPECT_EQ(r.did, (std::vector<std::string>{
                         "1000 move-to-applications check",
                         "1000 other-build check",
                         "1000 permissions watcher",
                         // Both at 1.5 s: the check was scheduled first, so it runs first.
                         "1500 prerequisite check",
                         "1500 welcome offer",
                         "2000 relay client",
                         "4000 iCloud pairing",
                     }));
    EXPECT_EQ(r.scheduler.pending(), 0u) << "nothing repeats";
}

TEST(StartupSchedule, MissingServicesAreSkippedAndTheRestKeepTheirPlaces)
{
    Recorder r;
    StartupServices s;
    s.otherBuildCheck = r.hook("other-build check");
    s.welcomeOffer = r.hook("welcome offer");
    s.iCloudPairStart = r.hook("iCloud pairing");
    // steps() leaves out the services whose hook is unset, so three remain here and none for an
    // empty StartupServices.
    EXPECT_EQ(StartupSchedule::steps(s).size(), 3);
    StartupSchedule schedule({&r.scheduler, {}});
    schedule.start(s, {});
    r.scheduler.advance(10'000);
    EXPECT_EQ(r.did, (std::vector<std::string>{"1000 other-build check", "1500 welcome offer", "4000 iCloud pairing"}));

    EXPECT_TRUE(StartupSchedule::steps(StartupServices{}).isEmpty());
    EXPECT_TRUE(StartupServices{}.missing().contains("relay client"));
    EXPECT_FALSE(r.everything().missing().contains("relay client"));
}

TEST(StartupSchedule, ItRunsOnceAProcessHoweverOftenItIsStarted)
{
    Recorder r;
    StartupSchedule schedule({&r.scheduler, {}});
    EXPECT_TRUE(schedule.start(r.everything(), {}));
    // The refused second start must add nothing to the scheduler: the count below is 7, where a
    // second set would make it 14.
    EXPECT_FALSE(schedule.start(r.everything(), {}));
    EXPECT_TRUE(schedule.started());
    r.scheduler.advance(10'000);
    EXPECT_EQ(r.did.size(), 7u);
}

TEST(StartupSchedule, FlagsRunAmongTheStepsAfterThoseDueAtTheSameMoment)
{
    Recorder r;
    DevModeTable table;
    for (DevFlag f : {DevFlag::usage, DevFlag::history, DevFlag::settings, DevFlag::marlo, DevFlag::menuDump,
                      DevFlag::guideDnsCheck, DevFlag::dockOpen, DevFlag::guideColors}) {
        // Each of the eight flags gets a handler that only notes the time and its own name, so the
        // test sees order and timing without the flag's real work.
        table[f].run = [&r](const DevFlagLaunch& l, ProcessControl&) {
            r.did.push_back(std::to_string(r.clock.nowMs()) + " " + l.name().toStdString());
        };
    }
    std::vector<std::function<void()>> hopped;
    // Stands in for the background queue by holding the work until the test calls it, which lets
    // the test decide when the worker is done.
    StartupSchedule schedule({&r.scheduler, [&](std::function<void()> fn) { hopped.push_back(std::move(fn)); }});
    FakeProcess io;
    // The flags are given out of order on purpose. --history precedes --usage here, yet at 1000 ms
    // --usage runs first, so the command line does not set the order among flags due together.
    const auto flags = developerFlags(argv("--menu-dump --history --usage --settings voice --dock-open --marlo "
                                           "--guide-dns-check out --guide-colors o.png"),
                                      {});
    schedule.start(r.everything(), flagItems(flags, table, io));

    // The DNS check went to the background queue at once, not to the main queue.
    ASSERT_EQ(hopped.size(), 1u);
    // Runs what is due at 0 ms without moving the clock. The DNS check is still held in hopped, so
    // --marlo is alone.
    r.scheduler.runDue();
    EXPECT_EQ(r.did, std::vector<std::string>{"0 --marlo"});
    // The clock still stands at 0, so the check is stamped 0 and comes after --marlo, although the
    // next call advances three seconds.
    hopped.front()(); // the worker hands it back
    r.scheduler.advance(3000);
    EXPECT_EQ(r.did, (std::vector<std::string>{
                         "0 --marlo",
                         "0 --guide-dns-check",
                         "1000 move-to-applications check",
                         "1000 other-build check",
                         "1000 permissions watcher",
                         "1000 --guide-colors",
                         "1000 --usage",
                         "1000 --history",
                         "1500 prerequisite check",
                         "1500 welcome offer",
                         "1500 --settings",
                         "2000 relay client",
                         "2000 --dock-open",
                         "2500 --menu-dump",
                     }));
    // Every flag on this command line has a handler, so no "not available" line is written.
    EXPECT_TRUE(io.lines.isEmpty());
}

TEST(StartupSchedule, WithoutABackgroundQueueTheDnsCheckIsQueuedAtOnce)
{
    Recorder r;
    StartupSchedule schedule({&r.scheduler, {}});
    FakeProcess io;
    // The default table has no handler for the flag, so the line and the exit status are what show
    // that the check ran. With no queue to hop to, runDue() at 0 ms is enough to reach it.
    schedule.start({}, flagItems(developerFlags(argv("--guide-dns-check out"), {}), DevModeTable{}, io));
    r.scheduler.runDue();
    EXPECT_EQ(io.lines, QStringList{"--guide-dns-check: not available in this build"});
    EXPECT_EQ(io.exited, notAvailableStatus);
}

TEST(StartupSchedule, AFlagThatIsNotBuiltEndsTheProcessAtItsOwnTime)
{
    Recorder r;
    StartupSchedule schedule({&r.scheduler, {}});
    // FakeProcess keeps the exit status and the output lines rather than ending the test's own
    // process, so the state after the exit can be examined.
    FakeProcess io;
    schedule.start(r.everything(), flagItems(developerFlags(argv("--history --fleet teams"), {}), DevModeTable{}, io));
    // One millisecond short of the time --history is due; the next advance(1) reaches 1000 ms
    // exactly.
    r.scheduler.advance(999);
    EXPECT_FALSE(io.exited);
    r.scheduler.advance(1);
    EXPECT_EQ(io.exited, notAvailableStatus);
    // One line: the second flag due at the same moment finds the process ending.
    EXPECT_EQ(io.lines, QStringList{"--history: not available in this build"});
    // The start-up steps due before it had run.
    EXPECT_EQ(r.did.size(), 3u);
}
