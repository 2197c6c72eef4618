/*
 * Gives the menu tests their surroundings. MenuTestEnv owns the store, the workspace, the policy
 * and the gate built over them, and hands out contexts whose callbacks read its fields and append
 * to its list of calls. A test sets fields or switches, takes a context, builds a menu and looks
 * at the calls. LogWatch stands apart and returns what was written to the log after its creation.
 */
#pragma once
// A menu context over a real feature gate (a temporary defaults store, a simulated workspace,
// a policy of the test's choosing) and services that record what they were asked to do.
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/menu_services.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"
#include "platform/sim/sim_workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// The order of the members matters. The store's file lies in dir, and the gate is given pointers
// to policy, defaults and workspace, so features comes after them and is destroyed before them.
struct MenuTestEnv {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("menu-test"), dir.path() + QStringLiteral("/defaults.json")};
    platform::sim::SimWorkspace workspace;
    Policy policy;
    std::unique_ptr<Features> features;
    Flavor edition;

    QList<MenuAgent> agents{
        {QStringLiteral("chat"), std::nullopt},
        {QStringLiteral("daily news"), std::nullopt},
        {QStringLiteral("scout"), QStringLiteral("Q&A Scout")},
    };
    int agentReads = 0;
    QStringList calls;
    // State that the services report. The setters in full() note the request and leave these as
    // they are, so a test changes them itself.
    bool voiceOn = false, iconOn = false, dockOpen = false;
    // While unset, the highlighter reports ⌃⇧.
    std::optional<QString> keysLabel;

    explicit MenuTestEnv(Flavor e = Flavor::hobbet) { build(e); }

    // A new gate over the same store and workspace (policy changes need one).
    void build(Flavor e)
    {
        edition = e;
        // Destroys the gate before it, so a context taken earlier is left with a stale pointer and
        // must be taken again.
        features = std::make_unique<Features>(Features::Deps{e, &policy, &defaults, &workspace});
    }

    void mossbyRuns()
    {
        platform::RunningApp app;
        app.pid = 777;
        app.bundleId = QStringLiteral("com.corvane.mossby");
        workspace.add(app);
    }

    // The gate, the edition and the names only: every operation is missing.
    MenuContext bare()
    {
        MenuContext ctx;
        ctx.features = features.get();
        ctx.flavor = edition;
        ctx.appName = [] { return QStringLiteral("Zephle"); };
        // Asks for the name on each call instead of keeping it in the context.
        ctx.personaName = [this] { return Marlo::name(defaults); };
        return ctx;
    }

    // Every operation present, each noting its call in `calls`.
    MenuContext full()
    {
        MenuContext ctx = bare();
        MenuServices& s = ctx.services;
        // Makes a callback that holds its own copy of the word and a pointer to this environment,
        // which therefore has to stay alive while the context or its rows are used.
        const auto note = [this](QString what) { return [this, what] { calls << what; }; };
        s.voiceAgent.enabled = [this] { return voiceOn; };
        s.voiceAgent.setEnabled = [this](bool on) { calls << QStringLiteral("voice:") + (on ? "true" : "false"); };
        s.highlighter.keysLabel = [this] { return keysLabel.value_or(QStringLiteral("⌃⇧")); };
        s.highlighter.highlight = note("highlight");
        // The id tells which form was asked for: hl.bar for the main menu, hl.tray for the tray.
        s.highlighter.menu = [](bool inBar) {
            return QList<MenuItem>{
                MenuItem::button(inBar ? "hl.bar" : "hl.tray", inBar ? "In the bar" : "In the tray", {})};
        };
        s.snippetsMenu = [] { return QList<MenuItem>{MenuItem::button("snippet:Q&A", "Q&A", {})}; };
        s.guideStart = note("guide");
        s.enhanceOpen = note("enhance");
        s.takeToChatStart = note("takeToChat");
        s.historyToggle = note("history");
        s.usageToggle = note("usage");
        s.commandsToggle = note("commands");
        s.settingsOpen = note("settings");
        s.feedbackCompose = note("feedback");
        s.agents.list = [this] {
            // Counted so that a test can tell whether building a menu touched the list at all.
            ++agentReads;
            return agents;
        };
        s.agents.select = [this](const QString& name) { calls << "select:" + name; };
        s.agents.show = note("showAgents");
        s.overlay.iconOn = [this] { return iconOn; };
        s.overlay.setIconOn = [this](bool on) { calls << QStringLiteral("icon:") + (on ? "true" : "false"); };
        s.overlay.dockOpen = [this] { return dockOpen; };
        s.overlay.setDockOpen = [this](bool on) { calls << QStringLiteral("dock:") + (on ? "true" : "false"); };
        s.overlay.toggle = note("overlayToggle");
        s.standard = [this](const QString& c) { calls << "standard:" + c; };
        s.windows = [] { return QList<MenuWindow>{}; };
        s.about = note("about");
        s.quit = note("quit");
        s.snippetMenuStyleStart = note("snippetMenuStyle");
        s.otherAppStart = note("otherApp");
        return ctx;
    }
};

// What the log gained since it was made.
struct LogWatch {
    // The log's length at creation, the point where added() begins to read.
    qint64 start = size();
    static qint64 size()
    {
        // A log file that does not exist yet counts as length zero, so reading later starts at its
        // first byte.
        QFile f(Log::url());
        return f.exists() ? f.size() : 0;
    }
    QString added() const
    {
        QFile f(Log::url());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(start);
        return QString::fromUtf8(f.readAll());
    }
};
