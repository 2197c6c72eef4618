#pragma once
// The Enhance window, opened by the menus and the dock's tile.

struct MenuContext;

namespace wiring {

// The menus' enhanceOpen and DockOwners' enhance.
void enhanceMenus(MenuContext& ctx);

} // namespace wiring
