#pragma once
// The one agents window of the process: made by the first show(), kept when closed, brought
// forward by later calls; toggle() is the Dock overlay's agent buttons.
#include "base/agent_window/hub_state.h"

struct Agent;
class AgentStore;
class HubWindow;

namespace AgentWindows {
void show();
void toggle(const Agent& agent);
// None until the first show().
HubWindow* window();
// Lets the store point the window at an agent (after a pasted screenshot).
void attachStore(AgentStore& store);
} // namespace AgentWindows
