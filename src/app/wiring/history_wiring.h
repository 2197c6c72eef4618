#pragma once
// The history window and the one "Take to Chat", reached from the menus and the dock's tile.

struct MenuContext;

namespace wiring {

// What the history's model, its session actions, Draxel's opener, the take to chat and the
// history window's actions are made with in the running app (their Deps::process(),
// HistoryView::Env::app()).
void installHistory();

// The menus' historyToggle and takeToChatStart, and DockOwners' take to chat.
void historyMenus(MenuContext& ctx);

} // namespace wiring
