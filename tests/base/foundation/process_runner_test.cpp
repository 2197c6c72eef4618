// The one process runner, over real processes: exit statuses, a program that cannot start,
// output caps on a child that prints more than the cap, standard input, environment and
// working folder, the time limit on the manual scheduler, a context that goes first, and the
// blocking form.
#include "base/foundation/process_runner.h"

#include "base/foundation/clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using foundation::ProcessRunner;

namespace {

// The script travels as one argument after -c, so the shell parses it just once. Fields not set
// here keep the defaults of Request.
ProcessRunner::Request sh(const QString& script)
{
    ProcessRunner::Request r;
    r.program = QStringLiteral("/bin/sh");
    r.args = {QStringLiteral("-c"), script};
    return r;
}

// One run, waited for; checks that the answer came once and never from inside run().
ProcessRunner::Result runToEnd(ProcessRunner::Request request, QObject* context = nullptr)
{
    ProcessRunner::Result got;
    int calls = 0;
    // Set only after run() has returned, so a callback made from inside run() still finds it false
    // and fails the check.
    bool returned = false;
    ProcessRunner::run(std::move(request), context, [&](const ProcessRunner::Result& r) {
        EXPECT_TRUE(returned) << "never from inside run()";
        got = r;
        ++calls;
    });
    returned = true;
    // EXPECT_ and not ASSERT_, as ASSERT_ needs a function returning void. If the wait runs out,
    // the caller gets a default Result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 20000));
    QTest::qWait(20); // a second answer, if there were one, would come by now
    EXPECT_EQ(calls, 1);
    return got;
}

// A zombie counts as gone: whoever reaps orphans here may be slow to.
bool alive(qint64 pid)
{
    // Signal 0 sends nothing and only asks whether the process can be signalled. Zero and negative
    // numbers are kept out because kill takes them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold blanks or a ')', so the last one
    // is sought. In "123 (sleep) Z" it is at 10, and the state letter at 12.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// Gives 0 while the file is missing or still empty, as the shell creates it before echo writes to
// it. Callers therefore poll until the number is above 0.
qint64 pidIn(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

} // namespace

TEST(ProcessRunner, TellsHowTheChildEnded)
{
    struct Case {
        const char* what;
        ProcessRunner::Request request;
        bool started;
        int status;
        bool crashed;
    };
    ProcessRunner::Request missing;
    missing.program = QStringLiteral("/no/such/program");
    ProcessRunner::Request folder;
    // A folder exists but cannot be executed, so this fails to start for another reason than a
    // missing path.
    folder.program = QDir::tempPath();
    const ProcessRunner::Request nothing;
    const Case cases[] = {
        {"true", sh("true"), true, 0, false},
        {"false", sh("false"), true, 1, false},
        {"an exit status", sh("exit 3"), true, 3, false},
        {"killed by a signal", sh("kill -9 $$"), true, -1, true},
        {"a program that does not exist", missing, false, -1, false},
        {"a folder", folder, false, -1, false},
        {"no program at all", nothing, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = runToEnd(c.request);
        EXPECT_EQ(r.started, c.started);
        // A status of -1 stands both for a killed child and for one that did not start; started
        // and crashed tell the two apart.
        EXPECT_EQ(r.status(), c.status);
        EXPECT_EQ(r.crashed, c.crashed);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.error.isEmpty(), c.started) << qPrintable(r.error);
    }
}

TEST(ProcessRunner, KeepsOutputUpToItsCapAndStillDrainsTheRest)
{
    // 4 MB on each pipe: far more than a pipe holds, so a child whose output were not read
    // would never end.
    auto request = sh("head -c 4000000 /dev/zero | tr '\\0' o; head -c 4000000 /dev/zero | tr '\\0' e >&2");
    // The two caps differ so that a mix-up of the pipes would show. Status 0 below tells that the
    // child reached its own end although most of its output was dropped.
    request.outCap = 1000;
    request.errCap = 10;
    const auto r = runToEnd(request);
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.out, QByteArray(1000, 'o'));
    EXPECT_EQ(r.err, QByteArray(10, 'e'));

    // A standard error cap of 0 discards it.
    auto quiet = sh("echo out; echo err >&2");
    quiet.errCap = 0;
    const auto q = runToEnd(quiet);
    EXPECT_EQ(q.out, "out\n");
    EXPECT_EQ(q.err, QByteArray());
}

TEST(ProcessRunner, PassesInputEnvironmentAndWorkingFolder)
{
    QTemporaryDir dir;
    // cat ends only at the end of its input, so this also needs standard input to be closed once
    // the bytes are written.
    auto request = sh("cat; printf '|%s|' \"$ZEPHLE_RUNNER_TEST\"; pwd");
    request.input = QByteArray("from stdin\n");
    // Starts empty, not as a copy of the test's own environment; PATH is added so that the shell
    // finds cat.
    QProcessEnvironment env;
    env.insert("ZEPHLE_RUNNER_TEST", "a value with blanks");
    env.insert("PATH", "/usr/bin:/bin");
    request.environment = env;
    request.workingDir = dir.path();
    const auto r = runToEnd(request);
    EXPECT_EQ(r.status(), 0);
    // pwd prints the folder with links resolved, hence the canonical path.
    EXPECT_EQ(QString::fromUtf8(r.out), "from stdin\n|a value with blanks|" + QDir(dir.path()).canonicalPath() + "\n");

    // Arguments are never a shell string: each reaches the child as it is.
    ProcessRunner::Request printf;
    printf.program = QStringLiteral("/usr/bin/printf");
    // printf repeats its format for each further argument, giving three bracketed pieces. A shell
    // would have turned "$(echo no)" into "no" and split "a b".
    printf.args = {"[%s]", "$(echo no)", "a b", ";"};
    EXPECT_EQ(runToEnd(printf).out, "[$(echo no)][a b][;]");
}

TEST(ProcessRunner, AChildPastItsTimeLimitIsKilled)
{
    QTemporaryDir dir;
    const QString ready = dir.path() + "/ready";
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    // exec puts sleep in the shell's place under the same process id, so the number written by $$
    // is that of the process to be killed.
    auto request = sh("echo $$ > '" + ready + "'; exec sleep 60");
    request.timeLimitMs = 5000;
    request.scheduler = &scheduler;
    int calls = 0;
    ProcessRunner::Result got;
    ProcessRunner::run(request, nullptr, [&](const ProcessRunner::Result& r) {
        got = r;
        ++calls;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn(ready) > 0; }, 20000));
    const qint64 pid = pidIn(ready);
    // One step short of the limit: 4999 of 5000. Manual time stands still during the real waits,
    // so the child's slow start does not count against it.
    scheduler.advance(4999);
    QTest::qWait(50);
    EXPECT_EQ(calls, 0) << "still within its time";
    EXPECT_TRUE(alive(pid));
    scheduler.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 20000));
    EXPECT_TRUE(got.started);
    EXPECT_TRUE(got.timedOut);
    EXPECT_TRUE(got.crashed);
    EXPECT_EQ(got.status(), -1);
    // For a child ended by a signal, exitCode holds the signal's number while status() gives -1.
    EXPECT_EQ(got.exitCode, SIGKILL);
    EXPECT_EQ(scheduler.pending(), 0u);

    // A child that ends in time leaves no timer behind.
    auto quick = sh("true");
    // The manual time is not advanced for this run, so an empty scheduler afterwards means the
    // timer was taken back, not that it fired.
    quick.timeLimitMs = 5000;
    quick.scheduler = &scheduler;
    EXPECT_EQ(runToEnd(quick).status(), 0);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(ProcessRunner, AChildOfItsOwnGroupTakesWhatItStartedAlong)
{
    QTemporaryDir dir;
    const QString grandchild = dir.path() + "/grandchild";
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    auto request = sh("sleep 60 & echo $! > '" + grandchild + "'; wait");
    request.timeLimitMs = 1000;
    request.scheduler = &scheduler;
    // The sleep is a child of the shell, not of the runner. With a group of its own, the kill
    // reaches both.
    request.ownGroup = true;
    int calls = 0;
    ProcessRunner::run(request, nullptr, [&](const ProcessRunner::Result&) { ++calls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn(grandchild) > 0; }, 20000));
    const qint64 pid = pidIn(grandchild);
    scheduler.advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 20000));
    // Polled, because the answer tells of the shell's end and the sleep may be seen to go a little
    // later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(pid); }, 5000)) << "the background sleep went too";
}

TEST(ProcessRunner, AContextThatGoesFirstEndsTheChildAndDropsTheAnswer)
{
    QTemporaryDir dir;
    const QString ready = dir.path() + "/ready";
    auto context = std::make_unique<QObject>();
    bool called = false;
    ProcessRunner::run(sh("echo $$ > '" + ready + "'; exec sleep 60"), context.get(),
                       [&](const ProcessRunner::Result&) { called = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn(ready) > 0; }, 20000));
    const qint64 pid = pidIn(ready);
    // The child is known to be running by now, so its later end can only come from the context
    // going.
    context.reset();
    QTest::qWait(50);
    EXPECT_FALSE(called);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(pid); }, 5000));

    // However far the child got, a context gone before the answer drops it.
    auto second = std::make_unique<QObject>();
    ProcessRunner::run(sh("true"), second.get(), [&](const ProcessRunner::Result&) { called = true; });
    // No event loop runs between run() and this line, so no answer can have been delivered through
    // it yet.
    second.reset();
    QTest::qWait(200);
    EXPECT_FALSE(called);
}

TEST(ProcessRunner, TheBlockingFormAnswersBeforeItReturns)
{
    EXPECT_EQ(ProcessRunner::runNow(sh("echo hi; exit 4")).status(), 4);
    EXPECT_EQ(ProcessRunner::runNow(sh("echo hi")).out, "hi\n");

    ProcessRunner::Request missing;
    missing.program = QStringLiteral("/no/such/program");
    const auto none = ProcessRunner::runNow(missing);
    EXPECT_FALSE(none.started);
    EXPECT_FALSE(none.error.isEmpty());

    auto flood = sh("head -c 3000000 /dev/zero | tr '\\0' x");
    flood.outCap = 100;
    const auto capped = ProcessRunner::runNow(flood);
    EXPECT_EQ(capped.status(), 0);
    EXPECT_EQ(capped.out, QByteArray(100, 'x'));

    QTemporaryDir dir;
    const QString grandchild = dir.path() + "/grandchild";
    auto hang = sh("sleep 60 & echo $! > '" + grandchild + "'; wait");
    // No scheduler is set, so this limit runs in real time.
    hang.timeLimitMs = 300;
    hang.ownGroup = true;
    QElapsedTimer t;
    t.start();
    const auto stopped = ProcessRunner::runNow(hang);
    // Wide enough for a slow machine, yet far below the 60 seconds the sleep would take if the
    // limit did nothing.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(stopped.timedOut);
    EXPECT_EQ(stopped.status(), -1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 p = pidIn(grandchild);
            // Without p > 0 a missing file would pass as a dead process, since alive(0) is false.
            return p > 0 && !alive(p);
        },
        5000));
}
