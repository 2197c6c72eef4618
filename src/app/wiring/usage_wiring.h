#pragma once
// The usage window, shown and hidden by the menus.

struct MenuContext;

namespace wiring {

// The menus' usageToggle.
void usageMenus(MenuContext& ctx);

} // namespace wiring
