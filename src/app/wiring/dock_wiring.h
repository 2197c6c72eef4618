#pragma once
// The live Dock overlay and the menus' switches of it.

struct MenuContext;
struct StartupServices;

namespace wiring {

// What the Dock overlay and its tiles are made with in the running app (Overlay::Deps::process(),
// DockSources::process()).
void installDock();

// The start's overlay hook.
void dockStart(StartupServices& s);
// The menus' "Floating icon" and "Show the dock", and the toggle that a second launch and a
// click on the tray item reach, when there is an overlay.
void dockMenus(MenuContext& ctx);

} // namespace wiring
