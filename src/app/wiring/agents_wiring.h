#pragma once
// The shared agent store of the running app, the agents window the menus open, and the fleet's
// agent inspector in the mission page's roster.

struct MenuContext;
struct StartupServices;

namespace wiring {

// The start's agentStore hook, which installs the voice and the warm picks before the store.
void agentsStart(StartupServices& s);
// The menus' agent rows and the agents window; agentInspectorFactory().
void agentsMenus(MenuContext& ctx);

} // namespace wiring
