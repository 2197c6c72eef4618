// `stop`: ends working runs, marks them, and leaves their final status written before it exits.
#include "engine_home.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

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
