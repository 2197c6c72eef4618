#pragma once
// Every window the app opens, opened the way the app opens them over the test's fresh home:
// the Dock overlay with the dock open, the agents window (no tray, so it stands in) with its
// menu bar, the history, commands, snippets, persona, welcome, settings and live status windows, the
// prerequisite alert and a notice. Each of these windows is one per process, as in the app.
#include "app/wiring/agents_wiring.h"
#include "app/wiring/guard_wiring.h"
#include "app/wiring/highlight_wiring.h"
#include "app/wiring/snippets_wiring.h"
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/guard/prerequisites.h"
#include "base/shell/menu_services.h"
#include "base/shell/notice.h"
#include "base/snippets/lens_store.h"
#include "gui/agent_window/agent_inspector_seam.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/commands/commands_window.h"
#include "gui/dock/overlay_panels.h"
#include "gui/guard/alert_dialogs.h"
#include "gui/guard/welcome_window.h"
#include "gui/history/history_window.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/menus.h"
#include "gui/shell/notice_panel.h"
#include "gui/snippets/lens_window.h"
#include "gui/status/status_window.h"
#include "platform/dialogs.h"

#include <QMessageBox>
#include <QTest>

#include <memory>
#include <vector>

namespace appwindows {

// Alerts asked for while the windows open, kept as the boxes they would show.
class KeptAlerts final : public platform::Dialogs {
public:
    int alert(const platform::Alert& alert) override
    {
        keep(alert);
        return int(alert.buttons.size()) - 1; // the last button, "Not Now" or "Later"
    }
    std::function<void()> show(const platform::Alert& alert, std::function<void(int)>) override
    {
        keep(alert);
        return [] {};
    }
    void keep(const platform::Alert& alert)
    {
        boxes.push_back(gui::AlertDialogs::makeBox(alert, nullptr));
        boxes.back()->setWindowModality(Qt::NonModal);
        boxes.back()->show();
    }
    std::vector<std::unique_ptr<QMessageBox>> boxes;
};

struct AppWindows {
    std::shared_ptr<KeptAlerts> alerts = std::make_shared<KeptAlerts>();
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<StatusWindow> status;
    gui::ShellMenus* menus = nullptr;

    // False when the agents window did not come up.
    bool open()
    {
        platform::Dialogs::install(alerts);
        gui::NoticePanel::install();

        // The live Dock overlay, its panels and the dock open, as the start makes them.
        Overlay::Deps deps = Overlay::Deps::process();
        deps.makePanels = [](Overlay& o) { gui::OverlayPanels::make(o); };
        overlay = std::make_unique<Overlay>(std::move(deps), true);
        AgentStore& store = AgentStore::startShared();
        AgentWindows::attachStore(store);
        wiring::startHighlighter();

        // The menus over the services the windows install, with no tray: the agents window opens.
        // The agents' wiring also puts the fleet's inspector in the roster's popovers, until these
        // windows go.
        keptFactory = agentInspectorFactory();
        MenuContext ctx = MenuContext::standard();
        wiring::agentsMenus(ctx);
        wiring::guardMenus(ctx);
        wiring::highlightMenus(ctx);
        wiring::snippetsMenus(ctx);
        gui::ShellMenus::Options options;
        options.trayAvailable = [] { return false; };
        menus = gui::installMenus(ctx, options);
        if (!QTest::qWaitFor([&] { return store.loaded() && AgentWindows::window(); }, 60000))
            return false;
        overlay->setDockOpen(true);

        HistoryWindow::toggle();
        CommandsWindow::toggle();
        LensWindow::open(LensStore::locate());
        MarloWindow::show();
        WelcomeWindow::show();
        // The settings window, over the shared objects this start has made.
        SettingsWindow::open(SettingsWindow::processSources());
        status = std::make_unique<StatusWindow>(StatusWindow::Env::process());
        status->show();
        // The start's check for what the app needs (claude is not installed here): its alert,
        // which comes once the search has asked the login shell too, on a worker.
        Setup::check();
        (void)QTest::qWaitFor([this] { return !alerts->boxes.empty(); }, 60000);
        // A paste that ends on the clipboard, and its notice, kept up however long a loaded
        // machine takes to paint the windows and read them (the app's 3 s would run out).
        Notice::show(QStringLiteral("Copied. Press ⌘V where you want it."), 600.0);
        QTest::qWait(200);
        return true;
    }
    // The boxes and the status window are widgets: they go while the application object is
    // still there.
    ~AppWindows()
    {
        alerts->boxes.clear();
        status.reset();
        agentInspectorFactory() = keptFactory;
    }
    AgentInspectorFactory keptFactory;
};

} // namespace appwindows
