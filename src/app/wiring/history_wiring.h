#pragma once
// The history window and the one "Take to Chat", reached from the menus and the dock's tile.

struct MenuContext;

namespace wiring {

// The menus' historyToggle and takeToChatStart, and DockOwners' take to chat.
void historyMenus(MenuContext& ctx);

} // namespace wiring
