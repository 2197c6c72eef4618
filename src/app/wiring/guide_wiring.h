#pragma once
// The screen guide of the running app: its watch of the app in front, and the one guide the
// menus and the dock open.

struct MenuContext;
struct StartupServices;

namespace wiring {

// What the guide's host and its self-checks' engine runs are made with in the running app
// (GuideHost::Deps::process(), CheckRun::Deps::process()).
void installGuide();

// The start's guideWatcher hook.
void guideStart(StartupServices& s);
// The Magic menu's "Guide me…" and the dock's tile.
void guideMenus(MenuContext& ctx);

} // namespace wiring
