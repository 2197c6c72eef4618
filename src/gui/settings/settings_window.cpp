#include "gui/settings/settings_window.h"

#include "base/agents/agent_store.h"
#include "base/chat_bridge/highlighter.h"
#include "base/dock/overlay.h"
#include "base/guard/permissions.h"
#include "base/guard/welcome.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/settings/settings_nav.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/policy.h"
#include "base/shell/zephle.h"
#include "base/snippets/expander.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/whisper.h"
#include "gui/settings/settings_view.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/shown.h"
#include "gui/snippets/lens_window.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/privacy.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
QPointer<gui::SettingsView>& heldView()
{
    static QPointer<gui::SettingsView> v;
    return v;
}

void raise(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

namespace SettingsWindow {

SettingsSources processSources()
{
    platform::Desktop& desktop = platform::Desktop::current();
    SettingsSources s;
    s.edition = Flavor::current();
    s.appName = [] { return AppName::shown(); };
    s.personaName = [] { return Marlo::name(); };
    s.features = &Features::shared();
    s.policy = &Policy::shared();
    s.policyFolder = QFileInfo(Policy::enforcedPath()).absolutePath();
    s.defaults = &desktop.standardDefaults();
    s.appearance = &Appearance::shared();
    s.expander = Expander::current();
    s.overlay = Overlay::current();
    s.highlighter = Highlighter::shared();
    s.agents = &AgentStore::shared();
    s.permissions = &Permissions::shared();
    s.voice = qobject_cast<DesktopVoice*>(Voice::shared());
    s.whisper = &Whisper::shared();
    s.voiceAgent = VoiceAgent::shared();
    s.dataHome = Zephle::home();
    s.openWelcome = [] { Welcome::show(); };
    s.revealLog = [] { platform::Desktop::current().opener().reveal({Log::url()}); };
    s.openSnippets = [](const LensStore& store) { LensWindow::open(store); };
    s.askTrust = [] { return platform::Desktop::current().privacy().requestTrust(true); };
    s.restoreSnippets = [](const LensStore& store) { store.restoreDefaultsAsking(); };
    s.settingsPanes = desktop.privacy().settingsPanes();
    return s;
}

void open()
{
    if (held()) {
        open(processSources());
        return;
    }
    // Without the application's own state objects there is nothing to set.
    if (!Expander::current() || !Overlay::current())
        return;
    open(processSources());
}

void open(const SettingsSources& sources)
{
    SettingsNav& nav = SettingsNav::shared();
    nav.takeAsked();
    if (!held()) {
        auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                           | Qt::WindowMaximizeButtonHint);
        w->setObjectName(QStringLiteral("settingsWindow"));
        gui::Shown::setTitle(w, (sources.appName ? sources.appName() : AppName::shown()) + QStringLiteral(" Settings"));
        auto* column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new gui::SettingsView(sources, nav, w);
        column->addWidget(view);
        heldView() = view;
        held() = w;
        KeptWindow::place(w, QSize(760, 560));
    }
    Log::line(QStringLiteral("settings: opened at ") + SettingsPanes::id(nav.shownPane()));
    raise(held());
}

QWidget* window() { return held().data(); }
gui::SettingsView* view() { return heldView().data(); }

} // namespace SettingsWindow
