#pragma once
// The checklist board of the running app: the dock's board tile and the mission card's Checklist
// button, each shown only where the edition offers the board.

struct MenuContext;

namespace wiring {

// DockOwners' board and MissionInfoSeams::checklist().
void checklistMenus(MenuContext& ctx);

} // namespace wiring
