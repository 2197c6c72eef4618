#pragma once
// A settings window over a fixture home: a simulated desktop with the Claude app, a settings
// file of its own, the Dock overlay with its panels, the highlighter, a snippet expander over a
// scratch library, the agent store over a scratch agents folder, the voice agent and a feature
// gate of the edition and policy the test asks for. The operations of other windows are kept
// as the names of what was asked.
#include "base/agents/agent_store.h"
#include "base/chat_bridge/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/settings/settings_nav.h"
#include "base/settings/settings_sources.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_store.h"
#include "base/speech/desktop_voice.h"
#include "gui/dock/overlay_rig.h"
#include "gui/settings/settings_view.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

struct SettingsRig {
    OverlayRig dock;
    Policy policy;
    Flavor edition;
    QString lenses = dock.dir.filePath("home/lenses");
    QString agentsHome = dock.dir.filePath("home/agents");
    std::unique_ptr<Features> features;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<Highlighter> highlighter;
    std::unique_ptr<Expander> expander;
    std::unique_ptr<AgentStore> agents;
    std::unique_ptr<VoiceAgent> voiceAgent;
    std::unique_ptr<DesktopVoice> voice; // withVoice() makes it, before open()
    SettingsNav nav;
    QStringList asked;
    bool trustAnswer = false;
    bool screenAnswer = false;
    std::unique_ptr<gui::SettingsView> view;

    explicit SettingsRig(Flavor e = Flavor::hobbet, Policy p = {}, const QVariantMap& stored = {})
        : dock(QJsonArray{40, 75, 1400, 700}, stored), policy(std::move(p)), edition(e)
    {
        dock.make();
        features = std::make_unique<Features>(
            Features::Deps{edition, &policy, dock.defaults.get(), &dock.desktop->workspace()});
        dock.sources.featureOn = [this](Feature f) { return features->isOn(f); };
        Appearance::Deps a;
        a.defaults = dock.defaults.get();
        appearance = std::make_unique<Appearance>(a);

        Highlighter::Deps h;
        h.desktop = dock.desktop.get();
        h.defaults = dock.defaults.get();
        h.clock = &dock.clock;
        h.scheduler = &dock.scheduler;
        h.log = [](const QString&) {};
        highlighter = std::make_unique<Highlighter>(h);

        snippet(QStringLiteral("formal.md"));
        snippet(QStringLiteral("brief.md"));
        snippet(QStringLiteral("Fun/pirate.md"));
        Expander::Deps x;
        x.privacy = &dock.desktop->privacy();
        x.defaults = dock.defaults.get();
        x.log = [](const QString&) {};
        expander = std::make_unique<Expander>(library(), false, x);

        QDir().mkpath(agentsHome);
        AgentStore::Deps d;
        d.home = agentsHome;
        d.engineRoot = [] { return std::optional<QString>(); };
        d.modeFile = dock.dir.filePath("home/mode");
        d.clock = &dock.clock;
        d.scheduler = &dock.scheduler;
        d.flavor = edition;
        d.featureOn = [](Feature) { return true; };
        d.personaName = [] { return QStringLiteral("Pim"); };
        d.log = [](const QString&) {};
        d.findClaude = [] { return std::optional<QString>(); };
        d.probe = [](qint64) { return std::optional<AgentStore::ProcessInfo>(); };
        d.scheduleTick = [](AgentStore&) {};
        agents = std::make_unique<AgentStore>(d);

        VoiceAgent::Deps v;
        v.defaults = dock.defaults.get();
        v.scheduler = &dock.scheduler;
        v.log = [](const QString&) {};
        voiceAgent = std::make_unique<VoiceAgent>(v);
    }

    // The app's voice over this home's settings and voice models.
    DesktopVoice& withVoice()
    {
        DesktopVoice::Deps d;
        d.defaults = dock.defaults.get();
        d.dataHome = [this] { return dock.dir.filePath("home"); };
        d.log = [](const QString&) {};
        voice = std::make_unique<DesktopVoice>(d);
        return *voice;
    }

    void snippet(const QString& relative)
    {
        const QString path = lenses + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("# " + QFileInfo(path).baseName().toUtf8() + "\n\nbody\n");
    }

    LensStore library()
    {
        LensStore::Env env;
        env.userRoot = lenses;
        env.defaults = dock.defaults.get();
        env.log = [](const QString&) {};
        return LensStore(dock.dir.filePath("bundle/lenses"), env);
    }

    SettingsSources sources()
    {
        SettingsSources s;
        s.edition = edition;
        s.appName = [] { return QStringLiteral("Hobbet"); };
        s.personaName = [] { return QStringLiteral("Pim"); };
        s.features = features.get();
        s.policy = &policy;
        s.policyFolder = QStringLiteral("/etc/zephle");
        s.defaults = dock.defaults.get();
        s.appearance = appearance.get();
        s.expander = expander.get();
        s.overlay = dock.overlay.get();
        s.highlighter = highlighter.get();
        s.agents = agents.get();
        s.voiceAgent = voiceAgent.get();
        s.voice = voice.get();
        s.dataHome = dock.dir.filePath("home");
        s.openWelcome = [this] { asked << QStringLiteral("welcome"); };
        s.revealLog = [this] { asked << QStringLiteral("log"); };
        s.openSnippets = [this](const LensStore&) { asked << QStringLiteral("snippets"); };
        s.askTrust = [this] {
            asked << QStringLiteral("trust");
            return trustAnswer;
        };
        s.askScreen = [this] {
            asked << QStringLiteral("screen");
            return screenAnswer;
        };
        s.restoreSnippets = [this](const LensStore&) { asked << QStringLiteral("restore"); };
        s.settingsPanes = false;
        return s;
    }

    gui::SettingsView& open(SettingsPane pane)
    {
        nav.setPane(pane);
        if (!view) {
            view = std::make_unique<gui::SettingsView>(sources(), nav);
            view->resize(760, 560);
            view->show();
        }
        view->redrawNow();
        return *view;
    }
    // Lets the pane draw again after a change, as the window does on its next turn.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <class T> T* control(const QString& name) const
    {
        return view && view->content() ? view->content()->findChild<T*>(name) : nullptr;
    }
    template <class T> T* setting(const QString& label) const { return control<T>(QStringLiteral("setting:") + label); }
    std::optional<QVariant> stored(const QString& key) const { return dock.defaults->object(key); }
};
