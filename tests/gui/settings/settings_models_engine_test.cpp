// A model picked in the Models pane is the one the next real run hands the agent: the pane
// writes the application's settings, the agents' engine launches the real engine program, and
// the scripted fake claude writes down the arguments it was started with.
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "platform/desktop.h"
#include "settings_rig.h"
#include "support/test_paths.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The basic data home under the real engine, with the fake agent as `claude`, recording the
// arguments of each start in `argsFile`.
struct ModelsEngine {
    agenttest::Rig rig;
    QString temp = rig.dir.path() + "/private";
    QString dataHome = rig.dir.path() + "/home";
    QString fake = support::fixture("/fake_claude/fake_claude");
    QString argsFile = rig.dir.path() + "/claude-args";
    QProcessEnvironment env;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;

    ModelsEngine()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), dataHome);
        foundation::ensurePrivateFolder(temp);
        agenttest::write(rig.dir.path() + "/script", "text Nothing moved today.\nresult\n");
        env = agenttest::engineEnvironment(rig.dir.path(), rig.dir.path() + "/script", dataHome);
        env.insert("FAKE_CLAUDE_ARGS", argsFile);
        rig.root = support::engineRoot();
        EngineLauncher::Deps l;
        l.root = rig.root;
        l.environment = [this] { return env; };
        l.claudePath = [this] { return std::optional<QString>(fake); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { rig.logs.append(line); };
        l.ended = [this] {
            if (store)
                store->refresh();
        };
        l.scheduler = &rig.scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));
        AgentStore::Deps d = rig.deps();
        d.launcher = launcher.get();
        d.probe = {}; // the engine's workers are real processes
        d.findClaude = [this] { return std::optional<QString>(fake); };
        store = std::make_unique<AgentStore>(std::move(d));
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        a.environment = [this] { return env; };
        engine = std::make_unique<AgentEngine>(*store, a);
    }
    ~ModelsEngine()
    {
        engine.reset();
        store.reset();
        // Workers still running belong to a test that failed; they carry this home.
        agenttest::killProcessesOf(dataHome);
    }

    // The arguments the agent of the next start was given.
    QStringList nextStart(const std::function<void()>& start)
    {
        QFile::remove(argsFile);
        start();
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(argsFile); }, 30000))
            return {QStringLiteral("<the agent was not started>"), rig.logs.join(u'\n')};
        QFile f(argsFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray& a : f.readAll().split('\0'))
            if (!a.isEmpty())
                out << QString::fromUtf8(a);
        return out;
    }
};

// The value after `--model`, none when the agent was given no model.
std::optional<QString> modelOf(const QStringList& argv)
{
    const qsizetype i = argv.indexOf(QStringLiteral("--model"));
    if (i < 0 || i + 1 >= argv.size())
        return std::nullopt;
    return argv[i + 1];
}

void choose(SettingsRig& rig, const QString& use, const QString& id)
{
    QComboBox* c = rig.setting<QComboBox>("model." + use);
    ASSERT_TRUE(c) << use.toStdString();
    const int i = c->findData(id);
    ASSERT_GE(i, 0) << id.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
    rig.settle();
}

} // namespace

TEST(SettingsModelsEngine, TheNextRunOfEachUseStartsTheAgentOnThePickedModel)
{
    platform::Defaults& app = platform::Desktop::current().standardDefaults();
    for (const char* key : {"model.chat", "model.agents"})
        app.remove(key);
    ModelsEngine e;
    const std::optional<Agent> scribe = e.store->agentNamed("scribe");
    const std::optional<Agent> news = e.store->agentNamed("mission-news");
    ASSERT_TRUE(scribe && news) << e.rig.logs.join('\n').toStdString();
    ASSERT_FALSE(scribe->mission.has_value());
    ASSERT_TRUE(news->mission.has_value());

    // Nothing picked yet: the agent gets no model and runs Claude Code's default.
    const QStringList before = e.nextStart([&] { e.engine->ask(*news, "What is new?"); });
    ASSERT_TRUE(before.contains("-p")) << before.join(' ').toStdString();
    EXPECT_EQ(modelOf(before), std::nullopt) << before.join(' ').toStdString();

    SettingsRig rig;
    rig.paneDefaults = &app;
    rig.open(SettingsPane::models);
    choose(rig, "agents", "sonnet");
    choose(rig, "chat", "haiku");
    EXPECT_EQ(app.object("model.agents"), QVariant("sonnet"));

    // A mission's run takes the Missions pick, a plain agent's the Chat pick: each is the alias
    // as picked, handed through the engine to the agent.
    const QStringList mission = e.nextStart([&] { e.engine->ask(*news, "What is new?"); });
    EXPECT_EQ(modelOf(mission), QString("sonnet")) << mission.join(' ').toStdString();
    const QStringList plain = e.nextStart([&] { e.engine->ask(*scribe, "Write it up."); });
    EXPECT_EQ(modelOf(plain), QString("haiku")) << plain.join(' ').toStdString();

    // "Claude Code's default" again: the next run is given no model.
    choose(rig, "agents", "");
    EXPECT_EQ(app.object("model.agents"), QVariant(""));
    const QStringList after = e.nextStart([&] { e.engine->ask(*news, "And now?"); });
    EXPECT_EQ(modelOf(after), std::nullopt) << after.join(' ').toStdString();
    for (const char* key : {"model.chat", "model.agents"})
        app.remove(key);
}
