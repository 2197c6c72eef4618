// `stop`: ends working runs, marks them, and leaves their final status written before it exits.
#include "engine_home.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace enginetest;

namespace {

qint64 pidOf(const EngineHome& h, const QString& agent, const QString& id)
{
    return h.read(h.runDir(agent, id) + "/pid").toLongLong();
}

bool agentStarted(const EngineHome& h, const QString& agent, const QString& id)
{
    return h.read(h.runDir(agent, id) + "/events.jsonl").contains("\"init\"");
}

TEST(StopCommand, EndsARunningAgentAndMarksItInterrupted)
{
    // "stubborn" ignores SIGTERM, so only the SIGKILL that follows ends it.
    for (const char* script : {"hang", "stubborn"}) {
        SCOPED_TRACE(script);
        EngineHome h;
        h.addAgent("scout");
        h.useScript(script);
        const EngineResult r = h.run({"run", "scout", "Keep going."});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        const QString id = r.runId();
        ASSERT_TRUE(h.waitFor([&] { return agentStarted(h, "scout", id); }));
        const qint64 pid = pidOf(h, "scout", id);
        ASSERT_TRUE(groupAlive(pid));

        const EngineResult s = h.run({"stop", "scout"});
        EXPECT_EQ(s.code, 0) << s.err.constData();
        EXPECT_TRUE(s.err.isEmpty()) << s.err.constData();
        const QString dir = h.runDir("scout", id);
        // All of it is on disk when stop returns.
        EXPECT_TRUE(QFileInfo::exists(dir + "/stopped"));
        EXPECT_EQ(h.read(dir + "/stopped"), "");
        EXPECT_EQ(h.read(dir + "/status"), "interrupted");
        EXPECT_FALSE(groupAlive(pid)) << "the worker and its agent are gone";
        EXPECT_FALSE(QFileInfo::exists(dir + "/result.md"));
    }
}

TEST(StopCommand, StopsOnlyTheNamedRun)
{
    EngineHome h;
    h.addAgent("scout");
    h.useScript("hang");
    const QString a = h.run({"run", "scout", "One"}).runId();
    const QString b = h.run({"run", "scout", "Two"}).runId();
    ASSERT_NE(a, b);
    ASSERT_TRUE(h.waitFor([&] { return agentStarted(h, "scout", a) && agentStarted(h, "scout", b); }));
    EXPECT_EQ(h.run({"stop", "scout", a}).code, 0);
    EXPECT_EQ(h.read(h.runDir("scout", a) + "/status"), "interrupted");
    EXPECT_EQ(h.read(h.runDir("scout", b) + "/status"), "working");
    EXPECT_FALSE(QFileInfo::exists(h.runDir("scout", b) + "/stopped"));
    EXPECT_TRUE(groupAlive(pidOf(h, "scout", b)));
    EXPECT_EQ(h.run({"stop", "scout"}).code, 0);
    EXPECT_EQ(h.read(h.runDir("scout", b) + "/status"), "interrupted");
}

TEST(StopCommand, AStoppedTeamGetsNoLeadRun)
{
    EngineHome h;
    h.addAgent("m", R"({"title": "Team", "satellites": [{"name": "A"}, {"name": "B"}]})");
    h.useScript("hang");
    const EngineResult r = h.run({"pull", "m"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QStringList members = h.runIds("m");
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(h.run({"stop", "m"}).code, 0);
    for (const QString& id : members) {
        EXPECT_EQ(h.read(h.runDir("m", id) + "/status"), "interrupted");
        EXPECT_TRUE(QFileInfo::exists(h.runDir("m", id) + "/stopped"));
    }
    // The coordinator that would have started the lead gives up and ends.
    const QByteArray firstDir = h.runDir("m", r.runId()).toUtf8();
    const auto coordinatorAlive = [&] {
        QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
        while (procs.hasNext()) {
            const QByteArray cmdline = h.read(procs.next() + "/cmdline");
            if (cmdline.contains("worker-lead") && cmdline.contains(firstDir))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(h.waitFor([&] { return !coordinatorAlive(); }));
    EXPECT_EQ(h.runIds("m"), members);
}

// A stop that overlaps a launch, at a different moment each time: before the run folder
// exists, while it is being made, before its carrier is recorded, after the agent started.
// Whatever the order, a run the stop reached ends with its worker and agent, and a second stop
// ends what the first could not yet see; nothing of this home is left running.
TEST(StopCommand, AStopRacingALaunchLeavesNothingRunning)
{
    struct RacingLaunch {
        const char* name;
        QStringList args;
        QByteArray mission;
        QByteArray request; // written to standard input (warm)
    };
    const RacingLaunch launches[] = {
        {"run", {"run", "scout", "Keep going."}, {}, {}},
        {"team pull", {"pull", "scout"}, R"({"title": "Team", "satellites": [{"name": "A"}, {"name": "B"}]})", {}},
        {"pull", {"pull", "scout"}, R"({"title": "Solo"})", {}},
        {"warm",
         {"warm", "enhance"},
         {},
         R"({"text": "Make it better."})"
         "\n"},
    };
    for (int trial = 0; trial < 20; ++trial) {
        const RacingLaunch& l = launches[trial % std::size(launches)];
        // A launch takes a few hundred milliseconds to make its run folder and record its
        // carrier; the stops land before, inside and after that stretch.
        const int delayMs = trial * 15;
        SCOPED_TRACE(std::string(l.name) + ", stop after " + std::to_string(delayMs) + " ms");
        EngineHome h;
        const QString agent = l.args.at(1);
        h.addAgent(agent, l.mission);
        h.useScript("hang");

        QProcess launch;
        launch.setProcessEnvironment(h.env());
        launch.start(engineBinary, l.args);
        ASSERT_TRUE(launch.waitForStarted(10000));
        if (!l.request.isEmpty())
            launch.write(l.request);
        QThread::msleep(delayMs);
        const EngineResult first = h.run({"stop", agent});
        EXPECT_EQ(first.code, 0) << first.err.constData();

        // The launch is over once it printed its run (a warm process goes on carrying it).
        ASSERT_TRUE(EngineHome::waitFor([&] {
            launch.waitForReadyRead(10);
            return launch.state() == QProcess::NotRunning || launch.peek(4096).contains(" working\n");
        }));
        const EngineResult second = h.run({"stop", agent});
        EXPECT_EQ(second.code, 0) << second.err.constData();

        EXPECT_TRUE(EngineHome::waitFor([&] { return h.liveProcesses().isEmpty(); }, 10000))
            << "still running: " << h.liveProcesses().size();
        for (const QString& id : h.runIds(agent))
            EXPECT_EQ(h.read(h.runDir(agent, id) + "/status"), "interrupted") << qPrintable(id);
        launch.waitForFinished(5000);
    }
}

// A carrier that does not end in time is killed, and it cannot end its agent then; the agent
// leads a group of its own, whose children (here the script's sleep) would live on. Frozen,
// the worker stands for one that is slow to act on the signal, or signalled before its handler.
TEST(StopCommand, AKilledCarrierTakesItsAgentsWholeGroupWithIt)
{
    EngineHome h;
    h.addAgent("scout");
    h.useScript("hang");
    const EngineResult r = h.run({"run", "scout", "Keep going."});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QString id = r.runId();
    ASSERT_TRUE(h.waitFor([&] { return agentStarted(h, "scout", id) && h.liveProcesses().size() >= 3; }))
        << "the worker, its agent and the agent's child";
    const qint64 worker = pidOf(h, "scout", id);
    ASSERT_EQ(::kill(pid_t(worker), SIGSTOP), 0);

    const EngineResult s = h.run({"stop", "scout"});
    EXPECT_EQ(s.code, 0) << s.err.constData();
    EXPECT_EQ(h.read(h.runDir("scout", id) + "/status"), "interrupted");
    EXPECT_TRUE(EngineHome::waitFor([&] { return h.liveProcesses().isEmpty(); }, 10000))
        << "still running: " << h.liveProcesses().size();
}

TEST(StopCommand, LeavesAStatusItCannotReadAlone)
{
    const struct {
        const char* name;
        std::function<void(const QString& statusFile)> spoil;
    } cases[] = {
        {"not UTF-8", [](const QString& f) { EngineHome::write(f, "\xff\xfe working"); }},
        {"a folder", [](const QString& f) { QDir().mkpath(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHome h;
        h.addAgent("scout");
        h.useScript("hang");
        const QString id = h.run({"run", "scout", "Keep going."}).runId();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(h.waitFor([&] { return agentStarted(h, "scout", id); }));
        const QString dir = h.runDir("scout", id);
        const QString statusFile = dir + "/status";
        QFile::remove(statusFile);
        c.spoil(statusFile);
        const QFileInfo before(statusFile);

        for (const QStringList& args : {QStringList{"stop", "scout", id}, QStringList{"stop", "scout"}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const EngineResult r = h.run(args);
            EXPECT_EQ(r.code, 1);
            // A folder is also named by the bounded reader's own refusal, on the line before.
            EXPECT_TRUE(r.err.endsWith("zephle: the status of run " + id.toUtf8()
                                       + " of scout cannot be read; it was left as it is\n"))
                << r.err.toStdString();
            EXPECT_EQ(QFileInfo(statusFile).isDir(), before.isDir());
            if (!before.isDir()) {
                EXPECT_EQ(h.read(statusFile), "\xff\xfe working");
            }
            EXPECT_FALSE(QFileInfo::exists(dir + "/stopped"));
        }
    }
}

TEST(StopCommand, RefusesWhatIsNotRunning)
{
    EngineHome h;
    h.addAgent("helper", {}, R"({"hidden": true})");
    const QString done = h.run({"run", "helper", "Quick"}).runId();
    ASSERT_EQ(h.waitForEnd("helper", done), "done");

    const EngineResult idle = h.run({"stop", "helper"});
    EXPECT_EQ(idle.code, 0) << "nothing to stop is not a failure";
    EXPECT_TRUE(idle.err.isEmpty());
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"stop", "helper", done}, 1},
        {{"stop", "helper", "20000101-000000"}, 1},
        {{"stop", "helper", "../../etc"}, 1},
        {{"stop", "nobody"}, 1},
        {{"stop"}, 2},
        {{"stop", "helper", done, "extra"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("zephle: ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1);
    }
    EXPECT_EQ(h.read(h.runDir("helper", done) + "/status"), "done");
    EXPECT_FALSE(QFileInfo::exists(h.runDir("helper", done) + "/stopped"));
}

} // namespace
