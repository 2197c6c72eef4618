#pragma once
// Where the fleet views' agent inspector plugs into the mission page's roster. Until they set
// the factory, a roster chip's popover shows what the chip's member does and its Edit button.
#include "base/agents/agent.h"

#include <QWidget>
#include <functional>
#include <optional>

class AgentStore;

struct AgentInspectorRequest {
    Agent agent;
    std::optional<QString> member; // the team agent inspected; none for the lead or solo agent
    AgentStore* store = nullptr;
    std::function<void()> openMission; // none: no "Open …" button
    std::function<void()> edit;        // none: no "Edit" button
};

using AgentInspectorFactory = std::function<QWidget*(const AgentInspectorRequest&, QWidget* parent)>;

// The factory of the running app, filled by src/app/wiring/agents_wiring.cpp with the
// fleet's AgentInspector; empty, the roster's popovers show none.
inline AgentInspectorFactory& agentInspectorFactory()
{
    static AgentInspectorFactory factory;
    return factory;
}
