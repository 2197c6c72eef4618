#pragma once
// The process's snippet expander and the menus over the snippet library: the expander is
// built once over the installed desktop, the paste route and the feature gate, its key watch
// installed as soon as accessibility trust is there; the menus that list the expander's library
// rebuild when it announces a change.
#include "base/snippets/expander.h"

namespace gui {

// What an expander over the installed desktop and the paste route needs.
Expander::Deps expanderDeps();
// Makes the live expander (once) over the snippet library the bundle names.
Expander& startExpander();

} // namespace gui
