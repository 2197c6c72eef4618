#pragma once
// The Claude commands window, shown and hidden by the menus.

struct MenuContext;

namespace wiring {

// The menus' commandsToggle.
void commandsMenus(MenuContext& ctx);

} // namespace wiring
