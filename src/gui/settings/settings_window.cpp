/*
 * Keeps a single settings window and brings it forward on request. The plain open() gets its
 * sources from the function stored in sourcesMaker() and passes them to the other open(), which
 * builds the window and its view the first time and afterwards only raises them. Sources handed
 * over while a window exists are not used. The window and view are held through guarded pointers,
 * so if the window is ever destroyed both read as null and the next open() builds again.
 */
#include "gui/settings/settings_window.h"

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
#include "base/settings/settings_nav.h"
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
#include "gui/settings/settings_view.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/shown.h"
#include "gui/snippets/lens_window.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/opener.h"
#include "platform/os_info.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"
#include "platform/windows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonValue>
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
    // show() has to come first: it creates the native window, and until then windowHandle() may be
    // null.
    w->show();
    w->raise();
    w->activateWindow();
    // Asked for: in front of the Enhance window too, which floats by itself.
    platform::Desktop::current().ownWindows().orderFrontAsked(w->windowHandle());
}
} // namespace

namespace SettingsWindow {

// Returned by reference so that the wiring can assign to it. It stays empty until then, and
// processSources() answers with default sources.
std::function<SettingsSources()>& sourcesMaker()
{
    static std::function<SettingsSources()> make;
    return make;
}

SettingsSources processSources()
{
    const std::function<SettingsSources()>& make = sourcesMaker();
    return make ? make() : SettingsSources{};
}

void open()
{
    // An existing window skips the check below, so it can be raised even if the expander or
    // overlay is gone.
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
    // Done before the view is built, since its constructor already draws the pane that nav names.
    nav.takeAsked();
    if (!held()) {
        // A top-level window without a parent, so no other widget deletes it. The listed hints ask
        // for a title, close and maximise, but no minimise button.
        auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                           | Qt::WindowMaximizeButtonHint);
        w->setObjectName(QStringLiteral("settingsWindow"));
        gui::Shown::setTitle(w, (sources.appName ? sources.appName() : AppName::shown()) + QStringLiteral(" Settings"));
        auto* column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new gui::SettingsView(sources, nav, w);
        column->addWidget(view);
        // The view is a child of the window and dies with it, so the two pointers become null
        // together.
        heldView() = view;
        held() = w;
        // The 760 by 560 passed here leaves room above the view's minimum of 680 by 440.
        KeptWindow::place(w, QSize(760, 560));
    }
    Log::line(QStringLiteral("settings: opened at ") + SettingsPanes::id(nav.shownPane()));
    raise(held());
}

QWidget* window() { return held().data(); }
gui::SettingsView* view() { return heldView().data(); }

} // namespace SettingsWindow
