#pragma once
// The mission page's side chat: a conversation with the mission's own agent about its reports.
#include "base/agents/agent.h"
#include "gui/agent_window/page_view.h"

#include <QWidget>

class MissionChatView : public QWidget {
    Q_OBJECT
public:
    MissionChatView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);
private:
    Agent agent_;
    PageContext context_;
};
