// The runners of the modes: what an empty entry does, how each stage ends the process, and the
// order of the application's initialiser around the self-tests.
#include "base/devmodes/dev_mode_table.h"
#include "base/devmodes/fake_process.h"

#include <QSemaphore>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace devmodes;

namespace {

// Puts a program name before the words of `line`, since the parsers expect it at index 0. Empty
// parts are dropped, so "" gives the name alone, which is a start without any mode.
QStringList devModeArgv(const QString& line)
{
    return QStringList{QStringLiteral("zephle")} + line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(DevModeTable, AnEntryNobodyFilledSaysSoAndEndsWithStatusTwo)
{
    const DevModeTable empty;
    struct Case {
        const char* line;
        QString said;
    } cases[] = {
        {"--transcribe a.wav", "--transcribe: not available in this build"},
        {"--bench-stt base 3 a.wav", "--bench-stt: not available in this build"},
        {"--fleet-shots out", "--fleet-shots: not available in this build"},
    };
    for (const Case& c : cases) {
        FakeProcess io;
        const auto mode = utilityMode(devModeArgv(QString::fromUtf8(c.line)));
        ASSERT_TRUE(mode) << c.line;
        EXPECT_EQ(runUtility(*mode, empty, io), notAvailableStatus) << c.line;
        EXPECT_EQ(io.lines, QStringList{c.said});
        EXPECT_TRUE(io.loops.isEmpty()) << "nothing waits for a mode that is not there";
    }
    for (const SelfTestRow& row : selfTestTable()) {
        FakeProcess io;
        SelfTestLaunch launch;
        // Only the test is set, with no words and no port. That is enough here, because the
        // refusal has to come before a handler could read them.
        launch.test = row.test;
        EXPECT_EQ(runSelfTest(launch, empty, io), notAvailableStatus) << row.flag;
        EXPECT_EQ(io.lines, QStringList{QString::fromLatin1(row.flag) + ": not available in this build"});
        EXPECT_TRUE(io.loops.isEmpty());
    }
}

TEST(DevModeTable, AUtilityModeRunsOnTheMainLoopUntilItsTaskEndsTheProcess)
{
    DevModeTable table;
    std::optional<UtilityMode> seen;
    table[UtilityKind::benchStt] = [&](const UtilityMode& m, ProcessControl& io) {
        seen = m;
        // The task only waits in the fake's queue until runUtility() starts the loop. Without that
        // loop nothing would be printed and no exit status recorded.
        io.post([&io] {
            io.print(QStringLiteral("{\"event\":\"load\"}"));
            io.exit(0);
        });
    };
    FakeProcess io;
    const auto mode = utilityMode(devModeArgv("--bench-stt base 2 --gpu a.wav"));
    ASSERT_TRUE(mode);
    // The 0 is the task's own: the fake's runLoop() returns the recorded exit status, and would
    // return -1 if a loop without a limit ran out of tasks.
    EXPECT_EQ(runUtility(*mode, table, io), 0);
    EXPECT_EQ(seen, mode);
    EXPECT_TRUE(io.lineBuffered) << "the benchmark's records reach a pipe line by line";
    ASSERT_EQ(io.loops.size(), 1);
    EXPECT_LT(io.loops.first().first, 0) << "the utility modes' loop has no time limit";
    EXPECT_EQ(io.lines, QStringList{"{\"event\":\"load\"}"});

    // The other two leave the buffering alone.
    table[UtilityKind::fleetShots]
        = [](const UtilityMode&, ProcessControl& process) { process.post([&process] { process.exit(0); }); };
    // A second process is needed, since the first keeps its exit status and its line buffering,
    // and a recorded exit stops the fake's loop before it takes a task.
    FakeProcess io2;
    EXPECT_EQ(runUtility(*utilityMode(devModeArgv("--fleet-shots out")), table, io2), 0);
    EXPECT_FALSE(io2.lineBuffered);
}

TEST(DevModeTable, ASelfTestEndsAsItsRowSays)
{
    struct Case {
        const char* line;
        // What the handler returns. Without a value the status comes from the loop, or is 0 for a
        // row that has no loop.
        std::optional<int> handlerSays;
        bool endsItself; // the handler's task calls exit(0) from the loop
        int status;
        // The limit in milliseconds expected for the one loop, or no value where the runner must
        // not start a loop at all.
        std::optional<qint64> loop;
        bool lineBuffered;
    } cases[] = {
        // The test server runs the loop for 90 s, then 0.
        {"--serve-test 8787", std::nullopt, false, 0, 90'000, true},
        {"--ring-check 1", std::nullopt, false, 0, 40'000, true},
        // A transcription that never ends the process is a failure after 300 s.
        {"--transcribe", std::nullopt, false, 1, 300'000, true},
        {"--transcribe", std::nullopt, true, 0, 300'000, true},
        // Simulations map their answer to the status; the others end with 0.
        {"--send-sim", 1, false, 1, std::nullopt, true},
        {"--guide-sim out", 0, false, 0, std::nullopt, true},
        {"--picture-labels", std::nullopt, false, 0, std::nullopt, false},
        {"--render a b", std::nullopt, false, 0, std::nullopt, false},
        {"--lens-check", std::nullopt, false, 0, std::nullopt, false},
    };
    // The two --transcribe cases differ only in the posted task. Without it the fake's queue is
    // empty and runLoop() returns the row's status after the limit, 1. With it exit(0) is recorded
    // first and the loop returns 0.
    for (const Case& c : cases) {
        const auto launch = selfTestMode(devModeArgv(QString::fromUtf8(c.line)));
        ASSERT_TRUE(launch) << c.line;
        DevModeTable table;
        int calls = 0;
        table[launch->test] = [&](const SelfTestLaunch& l, ProcessControl& io) -> std::optional<int> {
            ++calls;
            EXPECT_EQ(l, *launch);
            if (c.endsItself)
                io.post([&io] { io.exit(0); });
            return c.handlerSays;
        };
        FakeProcess io;
        EXPECT_EQ(runSelfTest(*launch, table, io), c.status) << c.line;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(io.lineBuffered, c.lineBuffered) << c.line;
        if (c.loop) {
            ASSERT_EQ(io.loops.size(), 1) << c.line;
            EXPECT_EQ(io.loops.first().first, *c.loop) << c.line;
        } else {
            EXPECT_TRUE(io.loops.isEmpty()) << c.line;
        }
    }
}

TEST(DevModeTable, FlagItemsCarryTheirTimeAndRunTheirEntryOrSayItIsMissing)
{
    DevModeTable table;
    std::vector<std::string> did;
    table[DevFlag::settings].onRead
        = [&](const DevFlagLaunch& l) { did.push_back("preset " + l.values.value(0).toStdString()); };
    table[DevFlag::settings].run = [&](const DevFlagLaunch&, ProcessControl&) { did.push_back("open settings"); };
    table[DevFlag::menuDump].run = [&](const DevFlagLaunch&, ProcessControl& io) {
        did.push_back("dump");
        io.exit(0);
    };
    FakeProcess io;
    // The flags are typed in another order than the table's. `voice` and `out` are the words of
    // the flags before them, so the seven words hold five flags.
    const auto flags
        = developerFlags(devModeArgv("--usage --settings voice --marlo --guide-dns-check out --menu-dump"), {});
    const QList<StartupItem> items = flagItems(flags, table, io);
    // The preset pane is taken when the flag is read, before anything runs.
    EXPECT_EQ(did, std::vector<std::string>{"preset voice"});

    struct Want {
        const char* name;
        qint64 delay;
        bool background;
    } want[] = {
        {"--guide-dns-check", 0, true}, {"--menu-dump", 2500, false}, {"--usage", 1000, false},
        {"--marlo", 0, false},          {"--settings", 1500, false},
    };
    // Later lines use fixed indexes up to 4, so the test has to stop here if the count is wrong.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].name, "--guide-dns-check");
    EXPECT_EQ(items[4].name, "--settings");
    for (const Want& w : want) {
        const auto it
            = std::find_if(items.begin(), items.end(), [&](const StartupItem& i) { return i.name == w.name; });
        ASSERT_NE(it, items.end()) << w.name;
        EXPECT_EQ(it->delayMs, w.delay) << w.name;
        EXPECT_EQ(it->viaBackground, w.background) << w.name;
    }

    // In table order: dns check, menu dump, usage, marlo, settings.
    items[4].run();
    EXPECT_EQ(did.back(), "open settings");
    // Opening the settings must not end the process. The next step depends on it too, because a
    // recorded exit would keep --usage from printing its line.
    EXPECT_FALSE(io.exited);

    items[2].run(); // --usage: the usage window is not in this build
    EXPECT_EQ(io.lines, QStringList{"--usage: not available in this build"});
    EXPECT_EQ(io.exited, notAvailableStatus);

    // Once the process is ending, later items do nothing.
    items[0].run(); // --guide-dns-check
    items[1].run(); // --menu-dump
    // Either item would have left a trace: --guide-dns-check has no entry and would add a second
    // line, and --menu-dump would add "dump" to `did`.
    EXPECT_EQ(io.lines.size(), 1);
    EXPECT_EQ(did.back(), "open settings");
}

TEST(DevModeTable, TheInitialiserMovesAndMigratesFirstAndASelfTestStopsTheNormalStart)
{
    std::vector<std::string> did;
    StartupServices s;
    s.moveHome = [&] { did.push_back("move home"); };
    s.migrateSettings = [&] { did.push_back("migrate"); };
    s.guideWatcher = [&] { did.push_back("guide watcher"); };
    s.seedSnippets = [&] { did.push_back("seed"); };
    const auto flags = [&] { did.push_back("launch flags"); };

    DevModeTable table;
    // --time-dock is the one self-test with a handler here, so --serve-test 8787 is recognised but
    // refused, and still ends the start before the guide watcher.
    table[SelfTest::timeDock] = [&](const SelfTestLaunch&, ProcessControl&) -> std::optional<int> {
        did.push_back("time dock");
        return std::nullopt;
    };

    struct Case {
        const char* line;
        // No value means that the normal start went through; a number is the status to end with. A
        // port of 70000 is out of range, so that line chooses no self-test and starts normally.
        std::optional<int> status;
        std::vector<std::string> did;
    } cases[] = {
        {"", std::nullopt, {"move home", "migrate", "guide watcher", "launch flags", "seed"}},
        {"--usage", std::nullopt, {"move home", "migrate", "guide watcher", "launch flags", "seed"}},
        {"--serve-test 70000", std::nullopt, {"move home", "migrate", "guide watcher", "launch flags", "seed"}},
        {"--time-dock", 0, {"move home", "migrate", "time dock"}},
        {"--serve-test 8787", notAvailableStatus, {"move home", "migrate"}},
    };
    for (const Case& c : cases) {
        // The hooks all append to this one list by reference, so it must be emptied before each
        // case.
        did.clear();
        FakeProcess io;
        EXPECT_EQ(initialiseApp(devModeArgv(QString::fromUtf8(c.line)), s, table, io, flags), c.status) << c.line;
        EXPECT_EQ(did, c.did) << c.line;
    }

    // Missing hooks are skipped; the rest keep their order.
    did.clear();
    StartupServices few;
    few.migrateSettings = s.migrateSettings;
    FakeProcess io;
    // The empty line chooses no self-test, so the start runs to its end and passes the unset hooks
    // on both sides of that stage.
    EXPECT_EQ(initialiseApp(devModeArgv(""), few, table, io, flags), std::nullopt);
    EXPECT_EQ(did, (std::vector<std::string>{"migrate", "launch flags"}));
}

TEST(DevModeTable, TheOverlayNetworkCheckPrintsItsAnswerOrGivesUpAfterItsTimeOut)
{
    struct Case {
        TailnetAnswer answer;
        QString line;
    } cases[] = {
        {{QStringLiteral("mac.tail.ts.net"), std::nullopt}, "host ok"},
        {{std::nullopt, QStringLiteral("not logged in")}, "problem: not logged in"},
        {{std::nullopt, std::nullopt}, "problem: ?"},
    };
    for (const Case& c : cases) {
        FakeProcess io;
        // The status is 0 for a problem too, since an answer in time counts as a finished check.
        // The answer is copied into the task, which may run on another thread.
        EXPECT_EQ(talkCheck([a = c.answer] { return a; }, 10'000, io), 0);
        EXPECT_EQ(io.lines, QStringList{c.line});
        EXPECT_FALSE(io.abandoned);
    }

    // A tool that never answers: the wait ends and the process is abandoned with 1.
    auto release = std::make_shared<QSemaphore>();
    FakeProcess io;
    EXPECT_EQ(talkCheck(
                  [release] {
                      // Blocks until the test releases it, so the limit of 20 runs out first. The
                      // lambda holds its own share of the semaphore, which therefore stays alive
                      // even if the test returns before this call wakes.
                      release->acquire();
                      return TailnetAnswer{QStringLiteral("late"), std::nullopt};
                  },
                  20, io),
              1);
    EXPECT_EQ(io.abandoned, 1);
    ASSERT_EQ(io.lines.size(), 1);
    EXPECT_TRUE(io.lines.first().startsWith("problem: no answer within")) << io.lines.first().toStdString();
    // Lets the blocked task finish; otherwise its thread would go on waiting.
    release->release();
}
