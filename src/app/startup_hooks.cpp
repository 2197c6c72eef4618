// The start's services (StartupServices) and the menus' operations (MenuContext), filled here in
// one place; a hook left empty is skipped by the start. The process-wide Telegram bridge and paste
// route are put together in src/app/wiring/.
#include "app/zephle_app.h"

#include "app/speech_setup.h"
#include "app/voice_agent_setup.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/commands/commands_model.h"
#include "base/dock/dock_owners.h"
#include "base/dock/overlay.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/guard/install_location.h"
#include "base/guard/permissions.h"
#include "base/guard/prerequisites.h"
#include "base/guard/welcome.h"
#include "base/guide/guide_models.h"
#include "base/history/take_to_chat.h"
#include "base/look/window_fill.h"
#include "base/paste/bridge_outlets.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/status_server.h"
#include "base/settings/settings_nav.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/private_home.h"
#include "base/shell/zephle.h"
#include "base/snippets/lens_pasting.h"
#include "base/snippets/lens_store.h"
#include "base/telegram/telegram.h"
#include "gui/agent_window/agent_inspector_seam.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/checklist/checklist_window.h"
#include "gui/commands/commands_window.h"
#include "gui/dock/overlay_panels.h"
#include "gui/enhance/enhance_window.h"
#include "gui/fleet/agent_inspector.h"
#include "gui/guard/welcome_window.h"
#include "gui/guide/guide_host.h"
#include "gui/highlight/highlighter_setup.h"
#include "gui/history/history_window.h"
#include "gui/settings/settings_window.h"
#include "gui/snippets/expander_setup.h"
#include "gui/telegram/marlo_setup_window.h"
#include "gui/usage/usage_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

StartupServices startupHooks()
{
    StartupServices s;
    s.moveHome = [] {
        Zephle::moveHome();
        // After the move: what it copied in keeps the old home's modes.
        Zephle::makeHomePrivate();
        QThreadPool::globalInstance()->start([] { Zephle::sweepInterruptedWrites(); });
    };
    s.migrateSettings = [] {
        Flavor::migrateSettings();
        // The gate's first use logs the policy line, on every start, once settings are in place.
        Features::shared();
    };
    // The guide's watch of the app in front before ours, for the life of the process.
    s.guideWatcher = [] { GuideHost::shared(); };
    s.seedSnippets = [] { LensStore::locate().seedDefaults(); };
    s.expander = [] { gui::startExpander(); };
    // The live Dock overlay, for the life of the process; its panels come a turn later.
    s.overlay = [] {
        Overlay::Deps deps = Overlay::Deps::process();
        deps.makePanels = [](Overlay& overlay) { gui::OverlayPanels::make(overlay); };
        auto* overlay = new Overlay(std::move(deps), true);
        // Its panels are widgets: they go while the application object is still whole.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                         [guard = QPointer<Overlay>(overlay)] { delete guard.data(); });
        WindowFill::setOverlayFrame([]() -> std::optional<platform::NsRect> {
            const Overlay* o = Overlay::current();
            return o ? o->shownFrame() : std::nullopt;
        });
    };
    // The store is made a turn after launch here, whoever asks for it first (the menus' agent
    // rows, the dock's tiles, the agents window), so its refresh and schedule timers run from
    // the start.
    s.agentStore = [] {
        // The voice comes first: the chat views and the report cards look for it when built.
        installSpeech();
        // Whoever prepares the warm enhance process first starts it with the picked model.
        Enhance::installWarmPick();
        Guide::installWarmPick();
        foundation::Scheduler::main().after(0, [] {
            // Its first read of the disk runs on a worker, so a big data home does not hold up
            // the start; the line says what it found once that read is published.
            AgentStore& store = AgentStore::startShared();
            AgentWindows::attachStore(store);
            store.whenLoaded(nullptr, [&store] {
                Log::line(QStringLiteral("agents: store running, %1 agents, engine root %2")
                              .arg(store.agents().size())
                              .arg(store.root().value_or(QStringLiteral("none"))));
            });
        });
    };
    s.highlighter = [] { gui::startHighlighter(); };
    // After the agent store's hook, which installs the voice it listens and speaks through.
    s.voiceAgent = [] { installVoiceAgent(); };
    // The location feature is withheld in every edition, so this one never writes its file;
    // it still publishes the platform's authorisation for the settings.
    s.location = [] { Location::shared(); };
    // The bridge exists from launch; its own first turn starts it when it is switched on.
    s.telegram = [] { Telegram::shared(); };
    s.statusServer = [] { StatusServer::shared(); };
    s.prerequisiteCheck = [] { Setup::check(); };
    s.moveToApplications = [] { MoveToApplications::check(); };
    // Nothing is shown when the move already ended the application.
    s.otherBuildCheck = [] { OtherBuild::check(); };
    s.permissionsWatcher = [] { Permissions::shared(); };
    s.welcomeOffer = [] { Welcome::offer(); };
    s.relayStart = [] { Broker::shared().start(); };
    s.iCloudPairStart = [] { ICloudPair::shared().start(); };
    return s;
}

MenuContext menuHooks()
{
    MenuContext ctx = MenuContext::standard();
    AgentWindows::installMenuSeams(ctx.services);
    // The Highlight menu's "Permissions…" and the start's welcome open the one Welcome window.
    WelcomeWindow::install();
    // The welcome's offer of the assistant's set-up, and the persona window's set-up steps.
    MarloSetupWindow::install();
    gui::installHighlighterMenus(ctx.services);
    gui::installSnippetMenus(ctx.services);
    ctx.services.otherAppStart = [] { OtherApp::shared().start(); };
    // The report card's "Paste into Claude" goes the paste route's one way.
    BridgeOutlets::install(ReportOutlets::shared(), Paster::shared());
    // The mission page's roster shows the fleet's agent inspector in its popovers.
    agentInspectorFactory() = [](const AgentInspectorRequest& r, QWidget* parent) -> QWidget* {
        return r.store ? new AgentInspector(r.agent, r.member, *r.store, r.openMission, r.edit, {}, parent) : nullptr;
    };
    // The Dock overlay's switches, when there is one: the menus' "Floating icon" and "Show the
    // dock", and the toggle that a second launch and a click on the tray item reach.
    if (Overlay::current()) {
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
    installVoiceAgentMenu(ctx.services);
    ctx.services.commandsToggle = [] { CommandsWindow::toggle(); };
    ctx.services.enhanceOpen = [] { EnhanceWindow::open(); };
    // The Magic menu's "Guide me…" and the dock's tile open the one guide.
    ctx.services.guideStart = [] { GuideHost::shared().open(); };
    DockOwners::shared().setGuide([] { GuideHost::shared().open(); });
    DockOwners::shared().setEnhance([] { EnhanceWindow::open(); });
    // The checklist board: the dock's board tile and the mission card's Checklist button, each
    // shown only where the edition offers the board.
    DockOwners::shared().setBoard({[] { ChecklistWindow::toggleWorkspace(); },
                                   []() -> std::optional<QString> {
                                       if (const auto first = ChecklistWindow::workspaceFolder())
                                           return first->first;
                                       return std::nullopt;
                                   }});
    MissionInfoSeams::checklist()
        = [](const QString& mission, const QString& title) { ChecklistWindow::open(mission, title); };
    ctx.services.historyToggle = [] { HistoryWindow::toggle(); };
    ctx.services.usageToggle = [] { UsageWindow::toggle(); };
    // The Magic menu's "Take to Chat" and the dock's tile start the one take.
    ctx.services.takeToChatStart = [] { TakeToChat::shared().start(); };
    DockOwners::shared().setTakeToChat([] { TakeToChat::shared().start(); });
    // The snippet library opens a new Claude window through the Claude app's own menu item.
    LensPasting& lenses = LensPasting::installed();
    lenses.pressMenuItem = [](const QString& title) { return CommandsModel::run(title); };
    lenses.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
    // The settings window: the menus' Settings row, the dock's button and the agents window's
    // persona row, which opens it at the Assistant pane.
    ctx.services.settingsOpen = [] { SettingsWindow::open(); };
    DockOwners::shared().setSettings([] { SettingsWindow::open(); });
    SidebarView::personaSettings() = [] {
        SettingsNav::shared().setPane(SettingsPane::telegram);
        SettingsWindow::open();
    };
    // The operations the menus call are filled here by their owners as they arrive.
    return ctx;
}
