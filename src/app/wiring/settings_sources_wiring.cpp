/*
 * Collects what the settings window works with into one SettingsSources value, and what the live
 * view of the guide's sight reads into a GuideSees::Deps that travels inside it. Plain values and
 * pointers are fixed when settingsSources() runs, while the functions look up the current desktop
 * or shared object each time they are called, so they follow later changes. The makers have to be
 * installed before it runs, since it reaches for shared services made from them. The objects
 * behind the raw pointers have to outlive whoever holds the result.
 */
#include "app/wiring/settings_sources_wiring.h"

#include "base/agents/agent_store.h"
#include "base/agents/warm_agent.h"
#include "base/dock/overlay.h"
#include "base/foundation/clock.h"
#include "base/guard/access.h"
#include "base/guard/permissions.h"
#include "base/guard/welcome.h"
#include "base/guide/guide_screen.h"
#include "base/highlight/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/look/clock_style.h"
#include "base/paste/other_app.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/settings/desktop_shortcuts.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/local_commands.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/mac_access.h"
#include "base/shell/marlo.h"
#include "base/shell/policy.h"
#include "base/shell/zephle.h"
#include "base/snippets/expander.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/whisper.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "gui/guide/guide_host.h"
#include "gui/phone/pippet_pair_view.h"
#include "gui/shell/marlo_window.h"
#include "gui/snippets/lens_window.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/os_info.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonValue>
#include <QSystemTrayIcon>

namespace wiring {

GuideSees::Deps guideSeesSources()
{
    platform::Desktop& desktop = platform::Desktop::current();
    GuideSees::Deps d;
    d.workspace = &desktop.workspace();
    d.accessibility = &desktop.accessibility();
    d.screens = &desktop.screens();
    d.privacy = &desktop.privacy();
    // Asked anew at each call, since the app in front changes while the view is open.
    d.lastOther = [] { return OtherApp::shared().last(); };
    d.topWindowApp = [] { return OtherApp::shared().topWindowApp(); };
    // Reads the window of the given process through the guide's own screen reader, with
    // controlLimit as the limit, and passes on just the number of controls found. The callback is
    // moved into the reader's callback, so it lives as long as the reader keeps that.
    d.count = [](QObject* context, qint64 pid, std::function<void(int)> done) {
        GuideHost::shared().screen().read(
            context, pid, false, std::nullopt, GuideSees::controlLimit,
            [done = std::move(done)](const Guide::WindowReading& r) { done(int(r.controls.size())); });
    };
    return d;
}

SettingsSources settingsSources()
{
    platform::Desktop& desktop = platform::Desktop::current();
    SettingsSources s;
    s.edition = Flavor::current();
    s.appName = [] { return AppName::shown(); };
    s.personaName = [] { return Marlo::name(); };
    s.trayThere = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    s.features = &Features::shared();
    s.policy = &Policy::shared();
    // Keeps the folder and drops the file name: a policy path of /a/b/policy.json gives /a/b.
    s.policyFolder = QFileInfo(Policy::enforcedPath()).absolutePath();
    s.defaults = &desktop.standardDefaults();
    s.appearance = &Appearance::shared();
    // Can be null, which is why snippetsMenus() tests the same call before using it. The pointer
    // is the one current at this moment, so an expander made later is not picked up by sources
    // already gathered.
    s.expander = Expander::current();
    s.overlay = Overlay::current();
    s.highlighter = Highlighter::shared();
    s.agents = &AgentStore::shared();
    s.permissions = &Permissions::shared();
    // Null when the shared voice is not a DesktopVoice, so the voice pane's source can be absent.
    s.voice = qobject_cast<DesktopVoice*>(Voice::shared());
    s.whisper = &Whisper::shared();
    s.voiceAgent = VoiceAgent::shared();
    s.dataHome = Zephle::home();
    s.openWelcome = [] { Welcome::show(); };
    s.refreshAccess = [] { MacAccess::shared().refresh(); };
    s.revealLog = [] { platform::Desktop::current().opener().reveal({Log::url()}); };
    s.openSnippets = [](const LensStore& store) { LensWindow::open(store); };
    // Where trust has no settings pane (Linux) the Welcome window says the one command that
    // switches it on; the answer is the trust as it stands.
    s.trustCommand = [] { return platform::Privacy::current().trustCommand(); };
    s.askTrust = [] {
        platform::Privacy& privacy = platform::Desktop::current().privacy();
        const bool panes = privacy.settingsPanes();
        const bool trusted = privacy.requestTrust(panes);
        // Three outcomes: already trusted returns true and opens nothing; not trusted on a
        // platform with settings panes returns false and opens nothing here; not trusted without
        // panes opens the Welcome window and still returns false.
        if (!trusted && !panes)
            Welcome::show();
        return trusted;
    };
    // Screen recording itself, never whichever permission is missing first.
    s.askScreen = [] {
        Permissions::shared().fix(Permissions::Which::screen);
        // Read after fix() has returned, so the answer is the access at that moment and does not
        // include a grant given later.
        return platform::Desktop::current().privacy().screenAccess();
    };
    // Builds a fresh set at each call, so the version, the app's name and the highlighter are
    // those of the moment the diagnostic is asked for.
    s.diagnostic = [] {
        platform::Desktop& here = platform::Desktop::current();
        CaptureDiagnostic::Deps d;
        d.privacy = &here.privacy();
        d.scheduler = &foundation::Scheduler::main();
        // Without a highlighter these four functions stay as Deps leaves them. With one, each
        // keeps the raw pointer, so the highlighter has to outlive the diagnostic.
        if (Highlighter* h = Highlighter::shared()) {
            d.highlighter.monitorsInstalled = [h] { return h->monitorsInstalled(); };
            d.highlighter.keysLabel = [h] { return h->keysLabel(); };
            d.highlighter.keysSeenAt = [h] { return h->keysSeenAt(); };
            d.highlighter.install = [h] { h->install(); };
        }
        d.checkPermissions = [] { Permissions::shared().check(); };
        d.permissionName = [] { return Access::permissionName(); };
        d.appName = AppName::shown();
        // A missing key or a value that is not a string, such as the number 12, fails isString()
        // and leaves the version at its default.
        if (const QJsonValue v = here.bundle().info.value(QStringLiteral("CFBundleShortVersionString")); v.isString())
            d.version = v.toString();
        d.osVersion = here.osInfo().versionString();
        d.timeOfDay = [](qint64 ms) { return Clock::time(QDateTime::fromMSecsSinceEpoch(ms)); };
        return d;
    };
    s.copyText = [](const QString& text) { platform::Desktop::current().pasteboards().general().setString(text); };
    s.reopenApp = [] { Permissions::reopen(); };
    s.restoreSnippets = [](const LensStore& store) { store.restoreDefaultsAsking(); };
    s.settingsPanes = desktop.privacy().settingsPanes();
    s.wayland = desktop.privacy().wayland();
    s.shortcutsMissing = [] { return DesktopShortcuts::missing(platform::Desktop::current()); };
    s.shortcutCommand = [](const QByteArray& line) {
        return LocalCommands::shellCommand(LocalCommands::instanceId(platform::Desktop::current().bundle()), line);
    };

    s.guideWarm = &WarmAgent::guide();
    s.enhanceWarm = &WarmAgent::enhance();
    s.log = [](const QString& line) { Log::line(line); };
    s.guideSees = guideSeesSources();
    s.ringsChanged = [] {
        // Uses existing() and not shared(), so with no guide host there is nothing to restyle and
        // the call does nothing.
        if (GuideHost* guide = GuideHost::existing())
            guide->restyleRings();
    };
    s.telegram = &Telegram::shared();
    s.inbox = &TelegramInbox::shared();
    s.broker = &Broker::shared();
    s.icloud = &ICloudPair::shared();
    s.renamePersona = [](const QString& name) { Marlo::rename(name); };
    s.openSetup = [] { MarloWindow::show(); };
    s.openPairing = [] { PippetPair::show(); };
    s.usps.program = [] { return Zephle::program(); };
    s.location = &Location::shared();
    s.macAccess = &MacAccess::shared();
    s.maker = Maker::current();
    s.about = [] { return Feedback::About::from(platform::Desktop::current().bundle(), AppName::shown()); };
    s.access = [] {
        const platform::Privacy& p = platform::Desktop::current().privacy();
        // Filled by position, so the order has to match the members of Access: an app with trust
        // but neither screen nor input access gives true, false, false.
        return SupportPane::Access{p.trusted(), p.screenAccess(), p.inputAccess()};
    };
    s.openUrl = [](const QUrl& url) { return platform::Desktop::current().opener().open(url); };
    return s;
}

} // namespace wiring
