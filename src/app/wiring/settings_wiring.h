#pragma once
// The settings window: the menus' Settings row, the dock's button and the agents window's
// persona row, which opens it at the Assistant pane.

struct MenuContext;

namespace wiring {

// The menus' settingsOpen, DockOwners' settings and SidebarView::personaSettings().
void settingsMenus(MenuContext& ctx);

} // namespace wiring
