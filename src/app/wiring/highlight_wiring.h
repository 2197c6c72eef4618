#pragma once
// The screenshot highlighter of the running app and its menus.

struct MenuContext;
struct StartupServices;

namespace wiring {

// The start's highlighter hook.
void highlightStart(StartupServices& s);
// The menus' highlight rows and the label of its keys.
void highlightMenus(MenuContext& ctx);

} // namespace wiring
