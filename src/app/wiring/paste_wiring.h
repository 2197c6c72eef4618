#pragma once
// The paste route as the app runs it: over the installed desktop, with the assistant's own chat
// taking screenshots. Paster::shared() makes it on first use once this is installed.
struct MenuContext;

namespace wiring {

// Fills Paster::assembly() and the report cards' "Paste into Claude" (ReportOutlets' paste);
// called once, before anything asks for the route.
void installPaste();
// The menus' otherAppStart.
void pasteMenus(MenuContext& ctx);

} // namespace wiring
