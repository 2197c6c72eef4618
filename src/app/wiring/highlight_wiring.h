#pragma once
// The screenshot highlighter of the running app: built once over the installed desktop with its
// dimming panels, the permission watcher, the feature gate and the paste route, its key monitors
// installed as soon as accessibility trust is there, and the menus' rows that reach it.

class Highlighter;
struct MenuContext;
struct StartupServices;

namespace wiring {

// Makes the shared highlighter (once) and registers it with the permission watcher.
Highlighter& startHighlighter();
// The start's highlighter hook.
void highlightStart(StartupServices& s);
// The menus' highlighter rows: the keys' label, the highlight action and its options.
void highlightMenus(MenuContext& ctx);

} // namespace wiring
