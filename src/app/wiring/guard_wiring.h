#pragma once
// The start's checks of the install and the desktop's permissions, and the one Welcome window.

struct MenuContext;
struct StartupServices;

namespace wiring {

// The start's prerequisiteCheck, moveToApplications, otherBuildCheck, permissionsWatcher and
// welcomeOffer hooks.
void guardStart(StartupServices& s);
// The Highlight menu's "Permissions…" and the start's welcome open the one Welcome window.
void guardMenus(MenuContext& ctx);

} // namespace wiring
