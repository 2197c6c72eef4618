#pragma once
// The shared agent store of the running app, the agents window the menus open, and the fleet's
// agent inspector in the mission page's roster.

struct MenuContext;
struct StartupServices;

namespace wiring {

// What the shared agent store is made with in the running app (AgentStore::shared()): the data
// home's agents, the engine launcher, the schedule clock and the shared voice.
void installAgents();
// The start's agentStore hook, which installs the voice and the warm picks before the store.
void agentsStart(StartupServices& s);
// The menus' agent rows (the shared store's agents) and the agents window's navigation;
// agentInspectorFactory().
void agentsMenus(MenuContext& ctx);

} // namespace wiring
