#pragma once
// The Claude commands window, shown and hidden by the menus.

struct MenuContext;

namespace wiring {

// What the Claude commands' model is made with in the running app (CommandsModel::Deps::process()).
void installCommands();

// The menus' commandsToggle.
void commandsMenus(MenuContext& ctx);

} // namespace wiring
