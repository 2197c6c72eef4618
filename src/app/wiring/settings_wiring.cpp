/*
 * Points three ways into the settings, from the menus, the dock and the agents window, at the same
 * window.
 */
#include "app/wiring/settings_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/settings/settings_nav.h"
#include "base/shell/menu_services.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/settings/settings_window.h"

namespace wiring {

void settingsMenus(MenuContext& ctx)
{
    ctx.services.settingsOpen = [] { SettingsWindow::open(); };
    DockOwners::shared().setSettings([] { SettingsWindow::open(); });
    SidebarView::personaSettings() = [] {
        // Chosen before the window opens, so that it comes up at this pane.
        SettingsNav::shared().setPane(SettingsPane::telegram);
        SettingsWindow::open();
    };
}

} // namespace wiring
