#pragma once
// The mission page's run list: its runs grouped by team batch, each result a report card, with live progress while a batch works.
#include "base/agents/agent.h"
#include "gui/agent_window/page_view.h"

#include <QWidget>

class RunListView : public QWidget {
    Q_OBJECT
public:
    RunListView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);
private:
    Agent agent_;
    PageContext context_;
};
