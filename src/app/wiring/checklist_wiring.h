#pragma once
// The checklist board of the running app: the dock's board tile and the mission card's Checklist
// button, each shown only where the edition offers the board.

struct MenuContext;

namespace wiring {

// What the board's engine runner is made with in the running app (ChecklistRunner::Deps::process()).
void installChecklist();

// DockOwners' board and MissionInfoSeams::checklist().
void checklistMenus(MenuContext& ctx);

} // namespace wiring
