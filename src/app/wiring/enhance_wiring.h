#pragma once
// The Enhance window, opened by the menus and the dock's tile, and the ask panel's flow.

struct MenuContext;

namespace wiring {

// What the ask panel's flow and the Enhance window's view are made with in the running app
// (AskFlow::Deps::process(), EnhanceView::Deps::process()).
void installEnhance();

// The menus' enhanceOpen and DockOwners' enhance.
void enhanceMenus(MenuContext& ctx);

} // namespace wiring
