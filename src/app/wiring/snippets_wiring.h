#pragma once
// The snippet library of the running app: its first snippets, the live expander, its menu, and
// the new Claude window it opens with a snippet.

struct MenuContext;
struct StartupServices;

namespace wiring {

// The start's seedSnippets and expander hooks.
void snippetsStart(StartupServices& s);
// The snippet library's menu rows, and LensPasting::installed().
void snippetsMenus(MenuContext& ctx);

} // namespace wiring
