#pragma once
// The start's checks of the install and the desktop's permissions, and the one Welcome window.

struct MenuContext;
struct StartupServices;

namespace wiring {

// What the welcome, its window's model and views are made with in the running app
// (Welcome::Env::process(), WelcomeModel::Deps::process(), WelcomeView::Env::process(),
// ResetHintView::Env::process()).
void installGuard();

// The start's prerequisiteCheck, moveToApplications, otherBuildCheck, permissionsWatcher and
// welcomeOffer hooks.
void guardStart(StartupServices& s);
// The Highlight menu's "Permissions…" and the start's welcome open the one Welcome window.
void guardMenus(MenuContext& ctx);

} // namespace wiring
