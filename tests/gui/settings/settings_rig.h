#pragma once
// A settings window over a fixture home: a simulated desktop with the Claude app, a settings
// file of its own, the Dock overlay with its panels, the highlighter, a snippet expander over a
// scratch library, the agent store over a scratch agents folder, the voice agent and a feature
// gate of the edition and policy the test asks for. The operations of other windows are kept
// as the names of what was asked.
#include "base/agents/agent_store.h"
#include "base/agents/warm_agent.h"
#include "base/guide/guide_screen.h"
#include "base/highlight/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/paste/other_app.h"
#include "base/settings/settings_nav.h"
#include "base/settings/settings_sources.h"
#include "base/shell/features.h"
#include "base/shell/local_commands.h"
#include "base/shell/location.h"
#include "base/shell/mac_access.h"
#include "base/shell/maker.h"
#include "base/shell/policy.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_store.h"
#include "base/speech/desktop_voice.h"
#include "base/telegram/telegram_bench.h"
#include "base/telegram/telegram_inbox.h"
#include "gui/dock/overlay_rig.h"
#include "gui/settings/settings_view.h"
#include "support/maker_info.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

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
    bool trayThere = true; // whether the desktop has a system tray
    QStringList asked;
    bool trustAnswer = false;
    bool screenAnswer = false;
    // What the model panes prepared and logged, the links opened, the text copied, the
    // questions asked and how they are answered.
    std::unique_ptr<WarmAgent> guideWarm, enhanceWarm;
    QStringList logged;
    QList<QUrl> opened;
    QStringList copied;
    // The capture diagnostic's model under the Highlight pane; none leaves the section out.
    std::function<CaptureDiagnostic::Deps()> diagnostic;
    // The desktop's command that switches accessibility on; none: a pane to ask in.
    std::optional<QString> trustCommand;
    // A Wayland session, and why its desktop binds no shortcuts for apps (empty: it does).
    bool wayland = false;
    QString shortcutsMissing;
    QStringList questions;
    bool confirmAnswer = false;
    int ringRedraws = 0;
    // What the guide sees, over this desktop.
    std::unique_ptr<OtherApp> other;
    std::unique_ptr<Guide::GuideScreen> guideScreen;
    // The package keys' engine (none: no engine root is known).
    UspsKeysModel::Deps usps;
    // Location and calendar access over a desktop of their own (withPlace()).
    std::shared_ptr<platform::sim::SimDesktop> place;
    std::unique_ptr<Location> location;
    std::unique_ptr<MacAccess> macAccess;
    // The Telegram bridge over the fake Bot API (withTelegram()).
    std::unique_ptr<support::TelegramBench> bot;
    std::unique_ptr<TelegramInbox> inbox;
    // The maker's endpoints as a build names them (an empty Maker: a build that names none).
    Maker maker = support::testMaker();
    // Where the panes store their settings: this home's own file unless a test hands them the
    // application's, which the engine's launches read.
    platform::Defaults* paneDefaults = nullptr;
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

        const auto warmAgent = [](const QString& name) {
            WarmAgent::Deps w;
            w.root = [] { return std::optional<QString>(); }; // no engine: a preparation does nothing
            w.log = [](const QString&) {};
            return std::make_unique<WarmAgent>(name, w);
        };
        guideWarm = warmAgent(QStringLiteral("guide"));
        enhanceWarm = warmAgent(QStringLiteral("enhance"));
        other = std::make_unique<OtherApp>(dock.desktop->workspace(), dock.desktop->windowList());
        other->start();
        Guide::GuideScreen::Deps g;
        g.desktop = dock.desktop.get();
        g.log = [](const QString&) {};
        guideScreen = std::make_unique<Guide::GuideScreen>(g);
    }

    // Location Services and the calendar as the scene's permissions say (0 not asked, 2 denied,
    // 3 allowed), with location.json in this home.
    void withPlace(int locationStatus, int calendarStatus, const QJsonObject& requests = {})
    {
        QString reason;
        QJsonObject perms{{"location", locationStatus}, {"calendar", calendarStatus}};
        if (!requests.isEmpty())
            perms.insert("requests", requests);
        place = platform::sim::SimDesktop::fromScene(QJsonObject{{"scene", 1}, {"permissions", perms}}, dock.dir.path(),
                                                     &reason);
        EXPECT_TRUE(place) << qPrintable(reason);
        std::shared_ptr<platform::Desktop> d = place->desktop();
        Location::Deps l;
        l.geo = &d->geo();
        l.privacy = &d->privacy();
        l.defaults = dock.defaults.get();
        l.clock = &dock.clock;
        l.file = dock.dir.filePath("home/location.json");
        l.featureOn = [] { return true; };
        l.appName = [] { return QStringLiteral("Hobbet"); };
        l.log = [this](const QString& line) { logged << line; };
        location = std::make_unique<Location>(l);
        MacAccess::Deps m;
        m.calendar = &d->calendar();
        m.scripts = &d->scripts();
        m.privacy = &d->privacy();
        m.appName = [] { return QStringLiteral("Hobbet"); };
        m.log = [this](const QString& line) { logged << line; };
        macAccess = std::make_unique<MacAccess>(m);
    }

    // The bridge over the fake Bot API with `file` as its telegram.json (none: not set up).
    Telegram& withTelegram(const std::optional<QByteArray>& file)
    {
        bot = std::make_unique<support::TelegramBench>();
        bot->persona = QStringLiteral("Pim");
        if (file)
            bot->writeFile(*file);
        Telegram& t = bot->make();
        TelegramInbox::Deps d;
        d.telegram = &t;
        d.defaults = &bot->defaults;
        d.clock = &bot->clock;
        d.scheduler = &bot->scheduler;
        d.home = bot->home;
        d.appName = QStringLiteral("Hobbet");
        d.log = [](const QString&) {};
        inbox = std::make_unique<TelegramInbox>(d);
        return t;
    }

    ~SettingsRig()
    {
        // The guide's live view counts controls on the pool: those counts end before the
        // desktop they read goes.
        view.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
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
        s.trayThere = [this] { return trayThere; };
        s.features = features.get();
        s.policy = &policy;
        s.policyFolder = QStringLiteral("/etc/zephle");
        s.defaults = paneDefaults ? paneDefaults : dock.defaults.get();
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
        s.trustCommand = [this] { return trustCommand; };
        s.askScreen = [this] {
            asked << QStringLiteral("screen");
            return screenAnswer;
        };
        s.restoreSnippets = [this](const LensStore&) { asked << QStringLiteral("restore"); };
        s.settingsPanes = false;
        s.wayland = wayland;
        s.shortcutsMissing = [this] { return shortcutsMissing; };
        s.shortcutCommand = [](const QByteArray& line) {
            return LocalCommands::shellCommand(QStringLiteral("com.corvane.hobbet"), line);
        };
        s.guideWarm = guideWarm.get();
        s.enhanceWarm = enhanceWarm.get();
        s.log = [this](const QString& line) { logged << line; };
        s.guideSees.workspace = &dock.desktop->workspace();
        s.guideSees.accessibility = &dock.desktop->accessibility();
        s.guideSees.screens = &dock.desktop->screens();
        s.guideSees.privacy = &dock.desktop->privacy();
        s.guideSees.lastOther = [this] { return other->last(); };
        s.guideSees.topWindowApp = [this] { return other->topWindowApp(); };
        s.guideSees.count = [this](QObject* context, qint64 pid, std::function<void(int)> done) {
            guideScreen->read(
                context, pid, false, std::nullopt, GuideSees::controlLimit,
                [done = std::move(done)](const Guide::WindowReading& r) { done(int(r.controls.size())); });
        };
        s.guideSees.scheduler = &dock.scheduler;
        s.ringsChanged = [this] { ++ringRedraws; };
        s.usps = usps;
        s.location = location.get();
        s.macAccess = macAccess.get();
        s.telegram = bot ? bot->telegram.get() : nullptr;
        s.inbox = inbox.get();
        s.openSetup = [this] { asked << QStringLiteral("setup"); };
        s.openPairing = [this] { asked << QStringLiteral("pairing"); };
        s.renamePersona = [this](const QString& name) { asked << QStringLiteral("rename:") + name; };
        s.confirm = [this](const QString& question, const QString& info, const QString& go) {
            questions << question + u'|' + info + u'|' + go;
            return confirmAnswer;
        };
        s.maker = maker;
        s.about = [] {
            return Feedback::About{QStringLiteral("Hobbet"), QStringLiteral("1.4"), QStringLiteral("88"),
                                   QStringLiteral("Linux"), QStringLiteral("Debian 12")};
        };
        s.access = [] { return SupportPane::Access{true, false, false}; };
        s.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        s.copyText = [this](const QString& text) { copied << text; };
        s.diagnostic = diagnostic;
        s.reopenApp = [this] { asked << QStringLiteral("reopen"); };
        s.scheduler = &dock.scheduler;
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
