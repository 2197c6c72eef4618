// The store against the real engine program: a launch through the store's own launcher, the
// run it starts as the store publishes it while it works and once it has ended, the hand-off of
// finished runs, a stop, and launches that cannot start. The agent is the scripted fake claude,
// installed where only the claude path the store hands over (ZEPHLE_CLAUDE) can find it.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

using agenttest::FakeReporter;
using agenttest::FakeSpeaker;

namespace {

const QString kEngineRoot = support::engineRoot();
constexpr int kWaitMs = 20000;

// A tool call, a pause long enough that the run is seen working, then the answer.
const QByteArray kAnswerScript = "tool WebSearch {\"query\":\"zephle test\"}\n"
                                 "tool-result Three results.\n"
                                 "sleep 2\n"
                                 "text Here is\n"
                                 "text  the answer.\n"
                                 "result\n";
// Starts answering and never finishes.
const QByteArray kHangScript = "text Still working\nhang\n";

const QByteArray kMission = R"({"brief": "Look around.", "title": "Morning scan"})";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data home with the fake agent, the engine's environment, and a store over both with the
// real engine launcher. The store's timers are driven by hand; the engine processes run on the
// real event loop.
struct EngineRig {
    QTemporaryDir dir;
    QString userHome = dir.path() + "/home";
    QString dataHome = userHome + "/.zephle";
    QString agents = dataHome + "/agents";
    // Not on the engine's PATH: the engine finds it only through the store's claude path.
    QString claude = dir.path() + "/tools/claude";
    QString temp = dir.path() + "/private";
    QString script = dir.path() + "/script";
    std::optional<QString> root = kEngineRoot;

    foundation::ManualClock clock{0};
    foundation::ManualScheduler scheduler{clock};
    FakeSpeaker speaker;
    FakeReporter reporter;
    QStringList logs;
    int ended = 0;
    int claudeAsked = 0;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;

    EngineRig()
    {
        QDir().mkpath(agents);
        QDir().mkpath(QFileInfo(claude).absolutePath());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        foundation::ensurePrivateFolder(temp);
        useScript(kAnswerScript);
    }

    ~EngineRig()
    {
        store.reset();
        launcher.reset();
        // Whatever still runs from this home (a worker, the fake agent) belongs to a test that
        // failed early; they all carry the data home in their environment.
        agenttest::killProcessesOf(dataHome);
    }

    void useScript(const QByteArray& text) { agenttest::write(script, text); }

    void agent(const QString& name, const QByteArray& mission = {})
    {
        agenttest::write(agents + u'/' + name + "/persona.md", "# " + name.toUtf8() + "\n\n> Looks around.\n");
        if (!mission.isEmpty())
            agenttest::write(agents + u'/' + name + "/mission.json", mission);
    }

    // The app's engine environment over a throwaway HOME.
    QProcessEnvironment environment() const { return agenttest::engineEnvironment(userHome, script, dataHome); }

    AgentStore& make()
    {
        EngineLauncher::Deps l;
        l.root = root;
        l.environment = [this] { return environment(); };
        l.claudePath = [this] { return store->claudePath(); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logs.append(line); };
        // As in the app: the store refreshes once every engine process has ended.
        l.ended = [this] {
            ++ended;
            store->refresh();
        };
        l.scheduler = &scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));

        AgentStore::Deps d;
        d.home = agents;
        d.engineRoot = [this] { return root; };
        d.modeFile = dataHome + "/mode";
        d.scheduler = &scheduler;
        d.launcher = launcher.get();
        d.speaker = &speaker;
        d.reporter = &reporter;
        d.flavor = Flavor::hobbet;
        d.featureOn = [](Feature) { return true; };
        d.personaName = [] { return QStringLiteral("Pim"); };
        d.log = [this](const QString& line) { logs.append(line); };
        d.findClaude = [this] {
            ++claudeAsked;
            return std::optional<QString>(claude);
        };
        store = std::make_unique<AgentStore>(std::move(d));
        return *store;
    }

    std::optional<::Run> run(const QString& agent, const QString& id) const
    {
        for (const ::Run& r : store->runs().value(agent))
            if (r.id == id)
                return r;
        return std::nullopt;
    }
    QString status(const QString& agent, const QString& id) const
    {
        const auto r = run(agent, id);
        return r ? r->status : QString();
    }

    // The store's own refresh timer, ticking while the engine works, until `done` holds.
    bool refreshUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
                return done();
            },
            kWaitMs);
    }
};

// What one launch's `started` heard.
struct StartedLog {
    int calls = 0;
    std::optional<QString> id;
    AgentStore::Started callback()
    {
        return [this](std::optional<QString> runId) {
            ++calls;
            id = runId;
        };
    }
    bool wait()
    {
        return QTest::qWaitFor([this] { return calls > 0; }, kWaitMs);
    }
};

bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

const QRegularExpression runIdShape(QStringLiteral("^[0-9]{8}-[0-9]{6}(-[0-9]{2})?$"));

} // namespace

TEST(StoreEngine, ALaunchedRunIsPublishedWorkingThenDoneAndHandedOnOnce)
{
    struct Case {
        const char* name;
        QStringList args;
        QString kind;
        bool awaitedByBridge;
        int spoken;
    };
    const Case cases[] = {
        // A mission's report is never read aloud by itself.
        {"pull", {"pull", "scout"}, "pull", false, 0},
        {"chat answer", {"run", "scout", "What is new?"}, "chat", false, 1},
        // The bridge that waits for the answer replies itself; it is not spoken as well.
        {"answer the bridge awaits", {"run", "scout", "What is new?"}, "chat", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.agent("scout", kMission);
        AgentStore& store = rig.make();
        ASSERT_TRUE(store.agentNamed("scout")) << rig.logs.join('\n').toStdString();
        ASSERT_TRUE(store.runs().value("scout").isEmpty());
        QSignalSpy runsChanged(&store, &AgentStore::runsChanged);

        StartedLog started;
        QStringList publishedAtStart; // what the store showed when `started` ran
        store.zephle(c.args, [&](std::optional<QString> id) {
            started.callback()(id);
            publishedAtStart = agenttest::ids(store.runs().value("scout"));
            if (c.awaitedByBridge && id)
                rig.reporter.awaited.insert(*id);
        });
        EXPECT_EQ(started.calls, 0) << "never from inside the call";
        ASSERT_TRUE(started.wait()) << rig.logs.join('\n').toStdString();
        ASSERT_TRUE(started.id) << rig.logs.join('\n').toStdString();
        const QString id = *started.id;
        EXPECT_TRUE(runIdShape.match(id).hasMatch()) << id.toStdString();
        EXPECT_TRUE(rig.logs.contains("helper " + c.args.first() + " exit=0")) << rig.logs.join('\n').toStdString();
        EXPECT_EQ(rig.claudeAsked, 1);

        // The refresh that follows the launch publishes the new run, still working.
        EXPECT_TRUE(publishedAtStart.isEmpty());
        EXPECT_EQ(rig.ended, 1);
        EXPECT_EQ(runsChanged.count(), 1);
        ASSERT_EQ(agenttest::ids(store.runs().value("scout")), QStringList{id});
        {
            const ::Run r = *rig.run("scout", id);
            EXPECT_EQ(r.status, "working");
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.dir, rig.agents + "/scout/runs/" + id);
            EXPECT_FALSE(r.question.isEmpty());
            if (c.kind == "chat") {
                EXPECT_EQ(r.question, "What is new?");
            }
        }
        EXPECT_TRUE(rig.reporter.batches.isEmpty());
        EXPECT_TRUE(rig.speaker.spoken.isEmpty());

        // The refresh that sees it end hands it on.
        ASSERT_TRUE(rig.refreshUntil([&] { return rig.status("scout", id) != "working"; }));
        const auto done = rig.run("scout", id);
        ASSERT_TRUE(done) << "the run is still listed";
        const ::Run r = *done;
        EXPECT_EQ(r.status, "done") << r.errorText().value_or(QString()).toStdString();
        EXPECT_EQ(r.result(), QString("Here is the answer.\n"));
        EXPECT_EQ(r.errorText(), std::nullopt);
        EXPECT_EQ(r.model(), QString("claude-fake-1"));
        ASSERT_TRUE(r.sessionID);
        EXPECT_TRUE(r.sessionID->startsWith("fake-session-")) << r.sessionID->toStdString();
        EXPECT_EQ(r.cost(), 0.0123);
        EXPECT_EQ(r.tokens(), 17);
        ASSERT_TRUE(r.seconds());
        EXPECT_GE(*r.seconds(), 0.0);
        EXPECT_EQ(r.steps(), QStringList{"Searched: zephle test"});
        EXPECT_EQ(r.log(), (QList<::Run::LogEntry>{{"WebSearch: zephle test", "Three results.", false}}));
        EXPECT_EQ(r.isReport(), c.kind == "pull");
        EXPECT_FALSE(r.seen);

        // A few more refreshes change nothing and hand nothing on again.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            rig.scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
        }
        ASSERT_EQ(rig.reporter.batches.size(), 1);
        ASSERT_EQ(rig.reporter.batches.first().size(), 1);
        EXPECT_EQ(rig.reporter.batches.first().first(), (AgentStore::Ended{"scout", r}));
        ASSERT_EQ(rig.speaker.spoken.size(), c.spoken);
        if (c.spoken) {
            EXPECT_EQ(rig.speaker.spoken.first(), std::make_pair(QString("Here is the answer.\n"), id));
        }
        EXPECT_EQ(started.calls, 1);
        EXPECT_EQ(rig.ended, 1);
    }
}

TEST(StoreEngine, StopThroughTheStoreEndsASlowRunAndTheStoreShowsItInterrupted)
{
    EngineRig rig;
    rig.useScript(kHangScript);
    rig.agent("scout", kMission);
    AgentStore& store = rig.make();

    StartedLog pull;
    store.zephle({"pull", "scout"}, pull.callback());
    ASSERT_TRUE(pull.wait());
    ASSERT_TRUE(pull.id) << rig.logs.join('\n').toStdString();
    const QString id = *pull.id;
    ASSERT_EQ(rig.status("scout", id), "working");
    const QString dir = rig.agents + "/scout/runs/" + id;
    const qint64 worker = readFile(dir + "/pid").trimmed().toLongLong();
    ASSERT_GT(worker, 0);
    // The agent has begun: it is a live run being stopped, not one still starting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(dir + "/events.jsonl").contains("\"init\""); }, kWaitMs));
    rig.scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
    ASSERT_EQ(rig.status("scout", id), "working") << "a hanging agent is still at work";

    StartedLog stop;
    store.zephle({"stop", "scout"}, stop.callback());
    ASSERT_TRUE(stop.wait()) << rig.logs.join('\n').toStdString();
    // Stop starts no run of its own.
    EXPECT_EQ(stop.id, std::nullopt);
    EXPECT_TRUE(rig.logs.contains("helper stop exit=0")) << rig.logs.join('\n').toStdString();

    // The refresh after stop's end, with no timer tick, shows the run stopped.
    EXPECT_EQ(rig.ended, 2);
    EXPECT_EQ(rig.status("scout", id), "interrupted");
    EXPECT_TRUE(QFileInfo::exists(dir + "/stopped"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(worker); }, kWaitMs)) << "the worker is gone";
    ASSERT_EQ(rig.reporter.endedIds(), QStringList{"scout/" + id});
    EXPECT_EQ(rig.reporter.batches.first().first().run.status, "interrupted");
    EXPECT_TRUE(rig.speaker.spoken.isEmpty());

    rig.scheduler.advance(3 * AgentStore::refreshIntervalMs(Flavor::hobbet));
    EXPECT_EQ(rig.status("scout", id), "interrupted");
    EXPECT_EQ(rig.reporter.batches.size(), 1);
    EXPECT_EQ(pull.calls, 1);
    EXPECT_EQ(stop.calls, 1);
}

TEST(StoreEngine, ALaunchThatCannotStartTellsStartedNone)
{
    struct Case {
        const char* name;
        std::optional<QString> root; // relative to the rig's folder unless it is the engine's
        QStringList args;
        QString logged;
        int ended; // engine processes that ran and ended
    };
    const Case cases[] = {
        {"no engine root", std::nullopt, {"pull", "scout"}, "helper failed to start: no engine root is set", 0},
        {"no program in the root", QString("empty-root"), {"pull", "scout"}, "helper failed to start: ", 0},
        {"the engine refuses", kEngineRoot, {"pull", "plain"}, "helper pull exit=1: zephle: plain has no mission", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.agent("scout", kMission);
        rig.agent("plain");
        if (c.root && *c.root != kEngineRoot) {
            rig.root = rig.dir.path() + u'/' + *c.root;
            QDir().mkpath(*rig.root);
        } else {
            rig.root = c.root;
        }
        AgentStore& store = rig.make();
        EXPECT_EQ(store.root(), rig.root);

        StartedLog started;
        store.zephle(c.args, started.callback());
        EXPECT_EQ(started.calls, 0) << "never from inside the call";
        ASSERT_TRUE(started.wait());
        EXPECT_EQ(started.id, std::nullopt);
        const bool logged
            = std::any_of(rig.logs.begin(), rig.logs.end(), [&](const QString& l) { return l.startsWith(c.logged); });
        EXPECT_TRUE(logged) << rig.logs.join('\n').toStdString();
        EXPECT_EQ(rig.ended, c.ended);

        rig.scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
        QCoreApplication::processEvents();
        EXPECT_EQ(started.calls, 1);
        for (const QString& agent : {QString("scout"), QString("plain")}) {
            EXPECT_TRUE(store.runs().value(agent).isEmpty()) << agent.toStdString();
            EXPECT_FALSE(QFileInfo::exists(rig.agents + u'/' + agent + "/runs")) << agent.toStdString();
        }
        EXPECT_TRUE(rig.reporter.batches.isEmpty());
    }
}
