#pragma once
// The usage window, shown and hidden by the menus.

struct MenuContext;

namespace wiring {

// What the usage and activity models are made with in the running app (UsageDeps::process()).
void installUsage();

// The menus' usageToggle.
void usageMenus(MenuContext& ctx);

} // namespace wiring
