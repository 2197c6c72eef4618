#pragma once
// The process's screenshot highlighter: built once over the installed desktop with its dimming
// panels, the permission watcher, the feature gate and the paste route, its key monitors
// installed as soon as accessibility trust is there, and the menus' rows that reach it.
struct MenuServices;
class Highlighter;

namespace gui {

// Makes the shared highlighter (once) and registers it with the permission watcher.
Highlighter& startHighlighter();
// Fills the menus' highlighter rows: the keys' label, the highlight action and its options.
void installHighlighterMenus(MenuServices& services);

} // namespace gui
