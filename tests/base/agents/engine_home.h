#pragma once
// The basic data home under the real engine program, with the scripted fake agent as `claude`:
// a store over the real engine launcher and the agents' engine over both. The store's timers are
// driven by hand; the engine processes run on the real event loop.
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "support/test_paths.h"

#include <QProcessEnvironment>

#include <memory>

namespace agenttest {

struct EngineHome {
    Rig rig;
    QString temp = rig.dir.path() + "/private";
    QString dataHome = rig.dir.path() + "/home";
    QString fake = support::fixture("/fake_claude/fake_claude");
    QProcessEnvironment env;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> agentEngine;

    EngineHome()
    {
        copyTree(fixtureHome("basic"), dataHome);
        foundation::ensurePrivateFolder(temp);
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_CLAUDE"))
                env.insert(k, sys.value(k));
        env.insert("HOME", rig.dir.path());
        env.insert("ZEPHLE_HOME", dataHome);
        env.insert("PATH", "/usr/bin:/bin");
        script("text Nothing moved today.\nresult\n");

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
        agentEngine = std::make_unique<AgentEngine>(*store, a);
    }
    ~EngineHome()
    {
        // Workers still running belong to a test that failed; they carry this home.
        killProcessesOf(dataHome);
        agentEngine.reset();
        store.reset();
    }
    EngineHome(const EngineHome&) = delete;
    EngineHome& operator=(const EngineHome&) = delete;

    // What the fake agent plays for each message.
    void script(const QByteArray& text)
    {
        write(rig.dir.path() + "/script", text);
        env.insert("FAKE_CLAUDE_SCRIPT", rig.dir.path() + "/script");
    }
};

} // namespace agenttest
