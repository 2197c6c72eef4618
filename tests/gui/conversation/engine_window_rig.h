#pragma once
// The agents window over a copy of the basic data home, with a store that starts the real
// engine program, which runs the scripted fake claude. The store's timers are driven by hand;
// the engine processes and the window's redraws run on the real event loop.
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "base/shell/zephle.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/reading_pane.h"
#include "platform/defaults.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTest>

#include <csignal>

namespace windowtest {

constexpr int kWaitMs = 30000;

struct EngineWindowRig {
    agenttest::Rig rig;
    QString dataHome = rig.dir.path() + "/home";
    QString userHome = rig.dir.path() + "/user";
    QString claude = rig.dir.path() + "/tools/claude";
    QString temp = rig.dir.path() + "/private";
    QString script = rig.dir.path() + "/script";
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.chat"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    QStringList logs;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;
    std::unique_ptr<HubWindow> window;

    // `prepare` changes the copied home before the store first reads it.
    explicit EngineWindowRig(const QByteArray& scriptText, const std::function<void(agenttest::Rig&)>& prepare = {})
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), dataHome);
        if (prepare)
            prepare(rig);
        QDir().mkpath(userHome);
        QDir().mkpath(QFileInfo(claude).absolutePath());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        foundation::ensurePrivateFolder(temp);
        agenttest::write(script, scriptText);

        EngineLauncher::Deps l;
        l.root = support::engineRoot();
        l.environment = [this] { return environment(); };
        l.claudePath = [this] { return std::optional<QString>(claude); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logs.append(line); };
        l.ended = [this] {
            if (store)
                store->refresh();
        };
        l.scheduler = &rig.scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));

        rig.root = support::engineRoot();
        AgentStore::Deps d = rig.deps();
        d.launcher = launcher.get();
        d.findClaude = [this] { return std::optional<QString>(claude); };
        d.log = [this](const QString& line) { logs.append(line); };
        d.probe = {}; // the real process table: the engine's workers are real processes
        store = std::make_unique<AgentStore>(std::move(d));
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        engine = std::make_unique<AgentEngine>(*store, a);
    }

    ~EngineWindowRig()
    {
        window.reset();
        engine.reset();
        store.reset();
        launcher.reset();
        // Whatever still runs from this home (a worker, the fake agent) belongs to a test that
        // failed early; they all carry the data home in their environment.
        agenttest::killProcessesOf(dataHome);
    }

    QProcessEnvironment environment() const { return agenttest::engineEnvironment(userHome, script, dataHome); }

    QString persona = QStringLiteral("Pim"); // the persona's name the window reads

    HubWindow& open()
    {
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [this] { return persona; };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [] { return false; };
        env.keyWindowTitle = [] { return std::optional<QString>(); };
        env.engine = engine.get();
        window = std::make_unique<HubWindow>(*store, state, env);
        window->resize(1000, 640);
        window->show();
        return *window;
    }

    // One turn of the store's refresh timer and of the window's redraw.
    void beat()
    {
        rig.scheduler.advance(AgentStore::refreshIntervalMs(Flavor::hobbet));
        QCoreApplication::processEvents();
    }
    // Beats until `done` holds.
    bool until(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                beat();
                return done();
            },
            kWaitMs);
    }

    QString shot(QWidget& w, const QString& name)
    {
        return testshots::save(w, QDir::tempPath() + "/zephle-shots", name);
    }
};

} // namespace windowtest
