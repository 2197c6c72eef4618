#pragma once
// The quick edit of a mission: title, goal, end condition, schedule and the "Active" switch,
// saved when the popover closes, however it closes. The mission page shows it in a popover
// while the window state's quickEdit holds the mission's name.
#include "base/agents/agent.h"

#include <QWidget>

class AgentStore;
class HubState;

class MissionQuickEdit : public QWidget {
    Q_OBJECT
public:
    MissionQuickEdit(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent = nullptr);
    ~MissionQuickEdit() override;
    // Saves what changed; runs once, when the content goes away.
    void commit();
private:
    Agent agent_;
    AgentStore& store_;
    HubState& state_;
    bool committed_ = false;
};
