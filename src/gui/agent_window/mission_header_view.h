#pragma once
// The top of a mission's page: what it is, when it ran and runs next, what it costs, its team, and the controls to pull, stop, pause and edit it.
#include "base/agents/agent.h"
#include "gui/agent_window/page_view.h"

#include <QWidget>

class MissionHeaderView : public QWidget {
    Q_OBJECT
public:
    MissionHeaderView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);
private:
    Agent agent_;
    PageContext context_;
};
