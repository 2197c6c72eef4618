#include "app/wiring/dock_wiring.h"

#include "base/agents/agent_store.h"
#include "base/commands/commands_model.h"
#include "base/dock/dock_owners.h"
#include "base/dock/overlay.h"
#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlighter.h"
#include "base/look/window_fill.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/dock/dock_sources.h"
#include "gui/dock/overlay_panels.h"
#include "gui/guard/standing_alerts.h"
#include "platform/desktop.h"
#include "platform/sounds.h"
#include "platform/workspace.h"
#include <QCoreApplication>
#include <QPointer>
#include <QProcessEnvironment>

namespace wiring {

void installDock()
{
    // No panels here: the live overlay of the start adds its own, the pictures' copies none.
    wired::maker<Overlay::Deps>() = [] {
        Overlay::Deps d;
        d.desktop = &platform::Desktop::current();
        d.defaults = &d.desktop->standardDefaults();
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.log = [](const QString& line) { Log::line(line); };
        d.featureOn = [](Feature f) { return Features::on(f); };
        d.lastOtherApp = [] { return OtherApp::shared().last(); };
        d.edition = Flavor::current();
        return d;
    };
    // What the dock's tiles show and do: the agents, the snippets, the highlighter, the
    // permissions, the dock's owners, and the paste route and the agents window they reach.
    wired::maker<gui::DockSources>() = [] {
        gui::DockSources s;
        platform::Desktop& desktop = platform::Desktop::current();
        s.store = &AgentStore::startShared();
        s.lenses = LensStore::locate();
        s.highlighter = Highlighter::shared();
        s.permissions = &Permissions::shared();
        s.owners = &DockOwners::shared();
        s.defaults = &desktop.standardDefaults();
        s.scheduler = &foundation::Scheduler::main();
        s.edition = Flavor::current();
        s.featureOn = [](Feature f) { return Features::on(f); };
        s.tilesVariable = []() -> std::optional<QString> {
            const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            return env.contains(QStringLiteral("ZEPHLE_TILES"))
                       ? std::optional(env.value(QStringLiteral("ZEPHLE_TILES")))
                       : std::nullopt;
        };
        s.pressMenu = gui::DockSources::menuPress([] { return CommandsModel::Deps::process(); });
        s.beep = [] { platform::Desktop::current().sounds().beep(); };
        s.notice = &gui::DockSources::showNotice;
        s.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
        s.toggleAgent = [](const Agent& agent) { AgentWindows::toggle(agent); };
        s.showAgent = [](const Agent& agent) {
            AgentWindows::state().select(agent);
            AgentWindows::show();
        };
        s.activate = [] { platform::Desktop::current().workspace().activateSelf(); };
        s.persona = [] { return Marlo::name(); };
        s.permissionName = [] { return Access::permissionName(); };
        s.reopen = [] { Permissions::reopen(); };
        return s;
    };
}

void dockStart(StartupServices& s)
{
    // The live Dock overlay, for the life of the process; its panels come a turn later.
    s.overlay = [] {
        Overlay::Deps deps = Overlay::Deps::process();
        deps.makePanels = [](Overlay& overlay) { gui::OverlayPanels::make(overlay); };
        auto* overlay = new Overlay(std::move(deps), true);
        // The dock and the icon float over every window: while an alert of ours is up, the one
        // that would cover it gives way, and comes back once the alert is answered.
        QObject::connect(&gui::StandingAlerts::shared(), &gui::StandingAlerts::framesChanged, overlay,
                         &Overlay::giveWayTo);
        overlay->giveWayTo(gui::StandingAlerts::shared().frames());
        // Its panels are widgets: they go while the application object is still whole.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                         [guard = QPointer<Overlay>(overlay)] { delete guard.data(); });
        WindowFill::setOverlayFrame([]() -> std::optional<platform::NsRect> {
            const Overlay* o = Overlay::current();
            return o ? o->shownFrame() : std::nullopt;
        });
    };
}

void dockMenus(MenuContext& ctx)
{
    if (!Overlay::current())
        return;
    auto& o = ctx.services.overlay;
    o.iconOn = [] { return Overlay::current() && Overlay::current()->iconOn(); };
    o.setIconOn = [](bool on) {
        if (Overlay* overlay = Overlay::current())
            overlay->setIconOn(on);
    };
    o.dockOpen = [] { return Overlay::current() && Overlay::current()->dockOpen(); };
    o.setDockOpen = [](bool open) {
        if (Overlay* overlay = Overlay::current())
            overlay->setDockOpen(open);
    };
    o.toggle = [] {
        if (Overlay* overlay = Overlay::current())
            overlay->toggle();
    };
}

} // namespace wiring
