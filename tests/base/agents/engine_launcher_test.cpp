/*
 * Drives EngineLauncher against a shell script that each test writes as the engine, so child
 * processes, pipes, exit codes and signals are real. FakeEngine holds the scratch folders, the
 * launcher and what it reported; the script leaves its arguments and environment in files under
 * `rec` for the test to read back. Answers arrive through the event loop, so a test launches and
 * then waits with the loop turning. When an engine exits by itself, `started` gets the run id or
 * nothing first, while the temporary files still exist; removal, the log line and `ended` follow.
 */
#include "base/agents/engine_launcher.h"

#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using RunId = std::optional<QString>;

// Makes the parent folders and replaces old content. The permissions are set outright, so a file
// can be executed only if `extra` says so, which the "program not executable" case relies on. A
// failed ASSERT leaves this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | extra);
}

// Keeps the event loop turning while it waits, which a plain sleep would not, and returns as soon
// as `done` holds. The 20 s are an upper bound for a slow machine, not a delay.
bool launcherWaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

// A scratch engine root whose bin/zephle is a shell script the test writes, a private temporary
// folder, and a launcher over both that records what it logs and when it ends.
struct FakeEngine {
    // Stays the first member: the paths below are built from it, and members are initialised in
    // the order they are declared.
    QTemporaryDir dir;
    QString root = dir.path() + "/engine";
    QString temp = dir.path() + "/private";
    QString rec = dir.path() + "/rec";
    QStringList logged;
    int ended = 0;
    // Read through the callback in `deps`, so a test may set it at any time before the launch.
    std::optional<QString> claude;
    // Stays the last member, so it is destroyed first: its callbacks write to `logged` and
    // `ended`, and its temporary files lie inside `dir`.
    std::unique_ptr<EngineLauncher> launcher;

    FakeEngine()
    {
        // The script's output redirections create files but not folders, so `rec` has to be there
        // before the first launch.
        QDir().mkpath(rec);
        foundation::ensurePrivateFolder(temp);
    }

    // Leaves the environment, scheduler and time limit at their defaults. A test that needs others
    // changes the returned value before it calls `make`.
    EngineLauncher::Deps deps()
    {
        EngineLauncher::Deps d;
        d.root = root;
        d.claudePath = [this] { return claude; };
        d.tempFolder = [this] { return std::optional<QString>(temp); };
        d.log = [this](const QString& line) { logged.append(line); };
        d.ended = [this] { ++ended; };
        return d;
    }
    // Replaces the launcher of an earlier call, so a reference that call returned must not be used
    // afterwards.
    EngineLauncher& make(EngineLauncher::Deps d)
    {
        launcher = std::make_unique<EngineLauncher>(std::move(d));
        return *launcher;
    }
    EngineLauncher& make() { return make(deps()); }

    // The engine: records its argument list (NUL-separated) and environment, then runs `body`.
    void script(const QByteArray& body, const QString& name = "bin/zephle")
    {
        // NUL cannot occur inside an argument, so empty ones and ones with line breaks can be told
        // apart later. The loop does not consume the arguments, so `body` can still use $1, $2 and
        // so on, and unless it exits earlier its last command decides the exit status. The folder
        // stands in single quotes and so may contain spaces.
        const QByteArray r = QFile::encodeName(rec);
        writeFile(root + "/" + name,
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                      + r
                      + "/argv'\n"
                        "/usr/bin/env > '"
                      + r + "/env'\n" + body + "\n",
                  QFile::ExeOwner);
    }
    // Two arguments are stored as "run\0ann\0", which splits into "run", "ann" and an empty part.
    // With no arguments the file is empty and splits into one empty part, so dropping the last
    // part gives an empty list there too.
    QStringList argv() const
    {
        QStringList parts = QString::fromUtf8(support::readAll(rec + "/argv")).split(QChar(0));
        parts.removeLast(); // after the last terminator
        return parts;
    }
    QMap<QString, QString> env() const
    {
        // Each line is cut at its first '=', so "A=b=c" gives the value "b=c". A value holding a
        // line break would be spread over several entries.
        QMap<QString, QString> out;
        for (const QString& line : QString::fromUtf8(support::readAll(rec + "/env")).split('\n', Qt::SkipEmptyParts))
            out.insert(line.section('=', 0, 0), line.section('=', 1));
        return out;
    }

    // One launch, waited for until its `started` has run.
    RunId run(const QStringList& args, const QStringList& temps = {})
    {
        RunId got;
        int calls = 0;
        launcher->launch(args, temps, [&](RunId id) {
            got = id;
            ++calls;
        });
        EXPECT_TRUE(launcherWaitFor([&] { return calls > 0; }));
        // Gives a second, queued call of `started` the chance to arrive before the calls are
        // counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return got;
    }
};

} // namespace

TEST(EngineLauncher, RunIdIsTheLastComponentOfTheFirstWord)
{
    struct Case {
        const char* output;
        RunId want;
    };
    // Leading blanks are skipped, the word ends at the next blank or line break, and slashes at
    // its end do not count: "agents/ann/runs/20250301-093000/ working" gives "20250301-093000". A
    // word made of slashes alone has no component left, so there is no id.
    const Case cases[] = {
        {"/home/ann/.zephle/agents/ann/runs/20250301-093000 working\n", QString("20250301-093000")},
        {"agents/ann/runs/20250301-093000 and more words", QString("20250301-093000")},
        {"agents/ann/runs/20250301-093000/ working", QString("20250301-093000")},
        {"agents/ann/runs/20250301-093000\n", QString("20250301-093000")}, // no line break sticks
        {"agents/ann/runs/20250301-093000/\n", QString("20250301-093000")},
        {"agents/ann/runs/20250301-093000\r\n", QString("20250301-093000")},
        {"   agents/ann/runs/20250301-093000   working", QString("20250301-093000")},
        {"20250301-093000", QString("20250301-093000")},
        {"", std::nullopt},
        {"     ", std::nullopt},
        {"\n", std::nullopt},
        {"/// working", std::nullopt},
        {"/ \n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(EngineLauncher::runId(QString::fromUtf8(c.output)), c.want);
    }
}

TEST(EngineLauncher, ExitLineCarriesTheSubcommandStatusAndStartOfStandardError)
{
    // One character to a reader but several QChars. After 199 times 'x', a cut at 200 QChars would
    // fall inside it and leave a broken character in the log.
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Case {
        QStringList args;
        int status;
        QString err;
        QString want;
    };
    // The colon and the text after it appear whenever there is standard error, even with status 0,
    // and a line break at its end is kept. With no arguments the subcommand is empty, which leaves
    // two spaces in a row.
    const Case cases[] = {
        {{"run", "ann", "hi"}, 0, "", "helper run exit=0"},
        {{"pull", "ann"}, 1, "zephle: no such agent\n", "helper pull exit=1: zephle: no such agent\n"},
        {{}, 2, "", "helper  exit=2"},
        {{"usage", "today"}, 0, QString(200, 'a') + QString(100, 'b'), "helper usage exit=0: " + QString(200, 'a')},
        // Characters as a person counts them: one family emoji is one of the 200.
        {{"run"}, 3, QString(199, 'x') + family + "tail", "helper run exit=3: " + QString(199, 'x') + family},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineLauncher::exitLine(c.args, c.status, c.err), c.want);
}

TEST(EngineLauncher, ProgramIsTheRootJoinedWithTheEnginePath)
{
    FakeEngine e;
    auto d = e.deps();
    d.root = std::nullopt;
    EXPECT_EQ(e.make(d).program(), std::nullopt);
    // No program has been written yet: the path is answered from the root alone, without checking
    // that the file exists.
    EXPECT_EQ(e.make().program(), e.root + "/bin/zephle");
    e.script("echo agents/a/runs/zephle-ran", "bin/zephle");
    e.script("echo agents/a/runs/mossby-ran", "bin/mossby");
    // With both programs in place bin/mossby is preferred, and the launch below shows that the
    // preferred one is also the one that runs.
    EXPECT_EQ(e.make().program(), e.root + "/bin/mossby");
    EXPECT_EQ(e.run({"run"}), QString("mossby-ran"));
}

TEST(EngineLauncher, StartsTheEngineWithExactlyTheArgumentsAndTheEngineEnvironment)
{
    // The engine inherits this process's environment. A value left over from the developer's shell
    // would break the case that expects the variable to be absent.
    qunsetenv("ZEPHLE_CLAUDE");
    qputenv("ZEPHLE_LAUNCH_PASSES", "through as it was");
    struct Case {
        std::optional<QString> claude;
    };
    for (const Case& c : {Case{std::nullopt}, Case{QString("/opt/claude bin/claude")}}) {
        SCOPED_TRACE(c.claude.value_or("no claude").toStdString());
        FakeEngine e;
        e.claude = c.claude;
        e.script("echo agents/ann/runs/20250301-093000 working");
        auto d = e.deps();
        d.environment = {}; // the real engine environment
        e.make(d);
        // An empty argument, one with a space and one with a line break would be lost or split if
        // the command line went through a shell or were joined into one string.
        const QStringList args = {"run", "ann", "--context", "", "two words", "-x", "line\nbreak", "--model", "sonnet"};
        EXPECT_EQ(e.run(args), QString("20250301-093000"));
        EXPECT_EQ(e.argv(), args);

        const auto env = e.env();
        // The fixed folders first, then the session's own absolute ones.
        EXPECT_EQ(env.value("PATH"), Zephle::searchPathWith(Zephle::path(), qEnvironmentVariable("PATH")));
        // Pins the order without relying on searchPathWith. The second half covers a session PATH
        // that adds nothing to the fixed folders.
        EXPECT_TRUE(env.value("PATH").startsWith(Zephle::path() + ":") || env.value("PATH") == Zephle::path());
        EXPECT_EQ(env.value("ZEPHLE_HOME"), Zephle::home());
        EXPECT_EQ(env.value("HOME"), qEnvironmentVariable("HOME"));
        EXPECT_EQ(env.value("ZEPHLE_LAUNCH_PASSES"), "through as it was");
        // With no claude found the variable has to be missing altogether, not set to an empty
        // value.
        EXPECT_EQ(env.contains("ZEPHLE_CLAUDE"), c.claude.has_value());
        if (c.claude) {
            EXPECT_EQ(env.value("ZEPHLE_CLAUDE"), *c.claude);
        }
    }
    // The environment belongs to the whole process, so later tests would see the marker too.
    qunsetenv("ZEPHLE_LAUNCH_PASSES");
}

TEST(EngineLauncher, TellsTheCallerHowTheEngineEnded)
{
    struct Case {
        const char* what;
        QByteArray body;
        QStringList args;
        RunId want;
        QString log;
    };
    // A run id needs both a zero exit and readable output: the exit 1 and the killed case print a
    // proper run folder and still yield nothing. A signal is logged by its number, so kill -9
    // reads exit=9. In the flood case each pipe gets a million bytes, more than a pipe holds by
    // default; if the launcher did not read both while the engine runs, the engine would block on
    // writing and never exit.
    const Case cases[] = {
        {"run folder and a word",
         "echo 'agents/ann/runs/20250301-093000 working'",
         {"run", "ann", "hi"},
         QString("20250301-093000"),
         "helper run exit=0"},
        {"bare path with its line break",
         "echo 'agents/ann/runs/20250301-093000'",
         {"follow", "ann"},
         QString("20250301-093000"),
         "helper follow exit=0"},
        {"exit 1 with a run folder printed",
         "echo 'agents/ann/runs/20250301-093000 working'; echo 'zephle: no such agent' >&2; exit 1",
         {"pull", "ann"},
         std::nullopt,
         "helper pull exit=1: zephle: no such agent\n"},
        {"exit 0 with nothing printed", "exit 0", {"stop", "ann"}, std::nullopt, "helper stop exit=0"},
        {"300 characters of standard error",
         "head -c 200 /dev/zero | tr '\\0' a >&2; head -c 100 /dev/zero | tr '\\0' b >&2",
         {"usage", "today"},
         std::nullopt,
         "helper usage exit=0: " + QString(200, 'a')},
        {"floods on both pipes are drained",
         "head -c 1000000 /dev/zero | tr '\\0' x >&2; echo 'agents/a/runs/20250301-093000 working'; "
         "head -c 1000000 /dev/zero | tr '\\0' y",
         {"board", "a"},
         QString("20250301-093000"),
         "helper board exit=0: " + QString(200, 'x')},
        {"undecodable output names no run",
         "printf 'agents/a/runs/\\377\\376 working'",
         {"run"},
         std::nullopt,
         "helper run exit=0"},
        {"killed by a signal",
         "echo 'agents/a/runs/20250301-093000 working'; kill -9 $$",
         {"run"},
         std::nullopt,
         "helper run exit=9"},
        {"no arguments at all", "exit 2", {}, std::nullopt, "helper  exit=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so the log and the `ended` count start empty and can be
        // compared whole.
        FakeEngine e;
        e.script(c.body);
        e.make();
        EXPECT_EQ(e.run(c.args), c.want);
        EXPECT_EQ(e.logged, QStringList{c.log});
        EXPECT_EQ(e.ended, 1);
        EXPECT_EQ(e.launcher->running(), 0);
    }
}

TEST(EngineLauncher, ALimitsCheckThatKeepsFailingTheSameWayIsLoggedOnce)
{
    // The usage job asks every 15 minutes; the engine's answer is the file "answer": a reason
    // to fail with, or nothing for a reading made.
    FakeEngine e;
    // The script reads this file anew at each launch, so the steps change the outcome without
    // rewriting the engine or replacing the launcher, whose log is under test.
    const QString answer = e.dir.path() + "/answer";
    e.script("r=$(cat '" + QFile::encodeName(answer)
             + "'); [ -z \"$r\" ] && exit 0; "
               "echo \"zephle: no limits reading: $r\" >&2; exit 1");
    e.make();
    const QString missing = "helper limits exit=1: zephle: no limits reading: claude not found\n";
    const QString silent = "helper limits exit=1: zephle: no limits reading: /usage showed no limits\n";
    const QString pull = "helper pull exit=1: zephle: no limits reading: /usage showed no limits\n";
    // The first "claude not found" is logged and its two repeats are not; a new reason is logged
    // again. The success in between makes the same reason count as new afterwards. The pulls
    // neither go quiet nor disturb what is remembered for limits, so the last step, failing as
    // limits did before them, adds nothing.
    const struct {
        QStringList args;
        QByteArray answer;
        QStringList logged; // what this launch adds to the log
    } steps[] = {
        {{"limits"}, "claude not found", {missing}},
        {{"limits"}, "claude not found", {}},
        {{"limits"}, "claude not found", {}},
        {{"limits"}, "/usage showed no limits", {silent}},
        {{"limits"}, "", {"helper limits exit=0"}},
        {{"limits"}, "/usage showed no limits", {silent}},
        // Other work is logged every time, failing or not.
        {{"pull", "ann"}, "/usage showed no limits", {pull}},
        {{"pull", "ann"}, "/usage showed no limits", {pull}},
        {{"limits"}, "/usage showed no limits", {}},
    };
    QStringList want;
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        writeFile(answer, s.answer);
        e.run(s.args);
        want += s.logged;
        // Compares the whole log so far, so an extra line fails at the step that wrote it.
        EXPECT_EQ(e.logged, want);
    }
}

TEST(EngineLauncher, TempFilesAreTheOnesHandedOverAndOutliveStarted)
{
    FakeEngine e;
    // $6 is the image path: run, ann, --context, the unrelated file and --image come before it.
    // Copying it proves that the file could be read while the engine ran.
    e.script("cat \"$6\" > '" + QFile::encodeName(e.rec)
             + "/seen-image'; echo 'agents/ann/runs/20250301-093000 working'");
    auto& launcher = e.make();
    const auto image = launcher.writeTemp("shot", "png", "PNGDATA");
    const auto context = launcher.writeTemp("context", "md", "notes");
    ASSERT_TRUE(image && context);
    EXPECT_TRUE(QFileInfo(*image).fileName().startsWith("zephle-shot-"));
    EXPECT_EQ(QFileInfo(*image).absolutePath(), e.temp);
    // Files a question's text happens to name, inside and outside our folder, are not ours.
    const QString unrelated = e.dir.path() + "/notes.md";
    // Same folder and same kind of name as a file from writeTemp. It differs just in not being in
    // the list given to launch(), which is what has to decide about deletion.
    const QString neighbour = e.temp + "/zephle-context-not-handed-over.md";
    writeFile(unrelated, "keep me");
    writeFile(neighbour, "keep me too");

    // The question is exactly "--context" and names the unrelated file right after it.
    const QStringList args
        = {"run", "ann", "--context", unrelated, "--image", *image, "--context", *context, neighbour};
    int order = 0;
    bool inStarted = false;
    launcher.launch(args, {*image, *context}, [&](RunId id) {
        inStarted = true;
        EXPECT_EQ(id, QString("20250301-093000"));
        EXPECT_TRUE(QFileInfo::exists(*image)) << "still there while started runs";
        EXPECT_TRUE(QFileInfo::exists(*context));
        EXPECT_TRUE(e.logged.isEmpty()) << "logged after started";
        EXPECT_EQ(e.ended, 0);
        order = 1;
    });
    // Waits for `ended` and not for `started`, because the files are removed and the log line is
    // written after `started` has returned.
    ASSERT_TRUE(launcherWaitFor([&] { return e.ended > 0; }));
    EXPECT_TRUE(inStarted);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(support::readAll(e.rec + "/seen-image"), "PNGDATA") << "the engine could read it while it ran";
    EXPECT_FALSE(QFileInfo::exists(*image));
    EXPECT_FALSE(QFileInfo::exists(*context));
    EXPECT_EQ(support::readAll(unrelated), "keep me");
    EXPECT_EQ(support::readAll(neighbour), "keep me too");
    EXPECT_EQ(e.logged, QStringList{"helper run exit=0"});
}

TEST(EngineLauncher, NeverDeletesAFileOutsideItsTemporaryFolder)
{
    FakeEngine e;
    e.script("echo 'agents/ann/runs/20250301-093000 working'");
    e.make();
    const QString outside = e.dir.path() + "/zephle-shot-handed-by-mistake.png";
    // The text begins with the temporary folder, but ".." leads back out of it, so comparing the
    // start of the path would wrongly accept this file.
    const QString sneaky = e.temp + "/../zephle-context-sneaky.md";
    writeFile(outside, "x");
    writeFile(sneaky, "y");
    // Both files are handed over for removal, so it is their folder alone that keeps them from
    // being deleted.
    EXPECT_EQ(e.run({"run", "ann", "hi", "--image", outside}, {outside, sneaky}), QString("20250301-093000"));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(sneaky));
}

TEST(EngineLauncher, AnEngineThatCannotStartStillAnswersTheCaller)
{
    struct Case {
        const char* what;
        // Runs before the launcher is made, since the dependencies are moved into it and a later
        // change would have no effect.
        std::function<void(FakeEngine&, EngineLauncher::Deps&)> setup;
        QString log; // empty: any "helper failed to start: " line
    };
    const Case cases[] = {
        {"no engine root", [](FakeEngine&, EngineLauncher::Deps& d) { d.root = std::nullopt; },
         "helper failed to start: no engine root is set"},
        {"root without the program", [](FakeEngine& e, EngineLauncher::Deps&) { QDir().mkpath(e.root); }, ""},
        {"program not executable",
         [](FakeEngine& e, EngineLauncher::Deps&) { writeFile(e.root + "/bin/zephle", "#!/bin/sh\necho x\n"); }, ""},
        {"program is a folder", [](FakeEngine& e, EngineLauncher::Deps&) { QDir().mkpath(e.root + "/bin/zephle"); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine e;
        auto d = e.deps();
        c.setup(e, d);
        auto& launcher = e.make(d);
        const auto temp = launcher.writeTemp("context", "md", "notes");
        ASSERT_TRUE(temp);

        bool returned = false;
        int calls = 0;
        // Starts with a value so that the nullopt expected below must have come from the callback.
        RunId got = QString("unset");
        // The caller may still be setting up its own state when launch() returns, so even a
        // failure known at once, such as a missing root, has to be reported later from the event
        // loop. `returned` turns true just after the call and exposes an answer that came too
        // early.
        launcher.launch({"run", "ann", "--context", *temp}, {*temp}, [&](RunId id) {
            EXPECT_TRUE(returned) << "never from inside launch()";
            EXPECT_TRUE(QFileInfo::exists(*temp));
            got = id;
            ++calls;
        });
        returned = true;
        ASSERT_TRUE(launcherWaitFor([&] { return calls > 0; }));
        QTest::qWait(50); // a second call, if there were one, would come by now
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, std::nullopt);
        ASSERT_EQ(e.logged.size(), 1);
        if (c.log.isEmpty()) {
            EXPECT_TRUE(e.logged[0].startsWith("helper failed to start: ")) << qPrintable(e.logged[0]);
            // Longer than the prefix alone, so the line gives some reason.
            EXPECT_GT(e.logged[0].size(), QString("helper failed to start: ").size());
        } else {
            EXPECT_EQ(e.logged[0], c.log);
        }
        EXPECT_FALSE(QFileInfo::exists(*temp)) << "the launch's files do not linger";
        EXPECT_EQ(e.ended, 0) << "nothing ran, so nothing to refresh";
        EXPECT_EQ(launcher.running(), 0);
    }
}

TEST(EngineLauncher, AnEngineThatHangsIsStoppedAtTheTimeLimit)
{
    FakeEngine e;
    // `exec` turns the shell into the sleep, so killing the process stops the sleeper itself.
    // Otherwise a child could live on and hold the output pipes open. The "ready" file shows that
    // the script has got this far.
    e.script("touch '" + QFile::encodeName(e.rec) + "/ready'; exec sleep 60");
    foundation::ManualClock clock;
    // The time limit runs on this scheduler, so five minutes pass in two calls, while the engine
    // is a real process on the real event loop.
    foundation::ManualScheduler scheduler(clock);
    auto d = e.deps();
    d.scheduler = &scheduler;
    d.timeoutMs = 300'000;
    auto& launcher = e.make(d);
    const auto temp = launcher.writeTemp("shot", "png", "x");
    int calls = 0;
    RunId got = QString("unset");
    launcher.launch({"pull", "ann", "--image", *temp}, {*temp}, [&](RunId id) {
        got = id;
        ++calls;
    });
    // Time moves on only once the engine is running, so the test covers stopping a live process
    // and not one still being started.
    ASSERT_TRUE(launcherWaitFor([&] { return QFileInfo::exists(e.rec + "/ready"); }));
    // One millisecond short of the 300,000 ms limit. The advance by 1 further down reaches it
    // exactly, which pins the limit from both sides.
    scheduler.advance(299'999);
    QTest::qWait(20);
    EXPECT_EQ(calls, 0) << "still within its time";
    scheduler.advance(1);
    ASSERT_TRUE(launcherWaitFor([&] { return calls > 0; }));
    EXPECT_EQ(got, std::nullopt);
    // Two lines: one when the limit strikes, with 300,000 ms written as 300 s, and the usual exit
    // line once the killed process is gone.
    EXPECT_EQ(e.logged, (QStringList{"helper pull stopped after 300 s", "helper pull exit=9"}));
    EXPECT_FALSE(QFileInfo::exists(*temp));
    // Unlike an engine that could not start, a stopped one did run and may have changed something,
    // so `ended` is reported.
    EXPECT_EQ(e.ended, 1);
    // No timer may stay behind that would later act on a launch already finished.
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(EngineLauncher, SeveralLaunchesRunAtOnceEachWithItsOwnAnswer)
{
    FakeEngine e;
    // Each waits for the next to have started, so all three are running together.
    const QByteArray r = QFile::encodeName(e.rec);
    // Launch 1 answers after "started-2" appears and launch 2 after "started-3"; launch 3 does not
    // wait. If launches were queued one after another, the first would wait in vain. The limit of
    // 2000 rounds of 0.01 s, about 20 s, keeps a failing test from leaving scripts behind forever.
    e.script("touch '" + r
             + "/started-'$2; n=$(( $2 + 1 )); i=0\n"
               "while [ $2 -lt 3 ] && [ ! -e '"
             + r
             + "/started-'$n ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n"
               "echo \"agents/a/runs/run-$2 working\"");
    e.make();
    // Indexed by launch number, 1 to 3, so slot 0 stays unused.
    std::vector<RunId> got(4);
    int calls = 0;
    for (int i = 1; i <= 3; ++i)
        e.launcher->launch({"run", QString::number(i)}, {}, [&, i](RunId id) {
            got[i] = id;
            ++calls;
        });
    // Checked before the event loop turns again: a launch counts as running from the moment
    // launch() returns.
    EXPECT_EQ(e.launcher->running(), 3);
    ASSERT_TRUE(launcherWaitFor([&] { return calls == 3; }));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(got[i], "run-" + QString::number(i));
    EXPECT_EQ(e.ended, 3);
    EXPECT_EQ(e.launcher->running(), 0);
}

TEST(EngineLauncher, GoingAwayStopsItsEnginesAndRemovesTheirFiles)
{
    FakeEngine e;
    e.script("touch '" + QFile::encodeName(e.rec) + "/ready'; exec sleep 60");
    auto& launcher = e.make();
    const auto temp = launcher.writeTemp("context", "md", "x");
    bool called = false;
    launcher.launch({"run", "ann", "--context", *temp}, {*temp}, [&](RunId) { called = true; });
    // The engine has to be alive and its file in place when the launcher goes, or the test would
    // show nothing about stopping and removal.
    ASSERT_TRUE(launcherWaitFor([&] { return QFileInfo::exists(e.rec + "/ready"); }));
    e.launcher.reset();
    // Delivers whatever the destroyed launcher may have left queued. `started` must not run any
    // more, not even with an empty id, because what it captured may be gone along with the
    // launcher's owner.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFileInfo::exists(*temp));
}
