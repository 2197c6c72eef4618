#pragma once
// The snippet library of the running app: its first snippets, the live expander, its menu, and
// the new Claude window it opens with a snippet.

struct MenuContext;
struct StartupServices;

namespace wiring {

// What the snippet expander is made with in the running app (Expander::Deps::process()): the
// installed desktop, the paste route and the feature gate.
void installSnippets();
// The start's seedSnippets and expander hooks: the live expander, made once, rebuilds the menus
// that list its library when it announces a change.
void snippetsStart(StartupServices& s);
// The snippet library's menu rows, and LensPasting::installed().
void snippetsMenus(MenuContext& ctx);

} // namespace wiring
