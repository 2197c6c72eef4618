#pragma once
// The history window and the one "Take to Chat", reached from the menus and the dock's tile.

struct MenuContext;

namespace wiring {

// What the history's model, its session actions, Draxel's opener and the take to chat are made
// with in the running app (their Deps::process()).
void installHistory();

// The menus' historyToggle and takeToChatStart, and DockOwners' take to chat.
void historyMenus(MenuContext& ctx);

} // namespace wiring
