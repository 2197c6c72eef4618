#pragma once
// The process's snippet expander and the menus over the snippet library: the expander is
// built once over the installed desktop, the paste route and the feature gate, its key watch
// installed as soon as accessibility trust is there; the Snippets menu lists the expander's
// library and rebuilds when it announces a change.
#include "base/snippets/expander.h"

struct MenuServices;

namespace gui {

// What an expander over the installed desktop and the paste route needs.
Expander::Deps expanderDeps();
// Makes the live expander (once) over the snippet library the bundle names.
Expander& startExpander();
// Fills the menus' snippet rows and the styling of the menus that list snippets, and makes the
// snippet window the one the dock's Snippets menu opens.
void installSnippetMenus(MenuServices& services);

} // namespace gui
