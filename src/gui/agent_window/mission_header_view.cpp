#include "gui/agent_window/mission_header_view.h"

#include <QVBoxLayout>

MissionHeaderView::MissionHeaderView(const Agent& agent, const PageContext& context, QWidget* parent)
    : QWidget(parent), agent_(agent), context_(context)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(QStringLiteral("Mission"), QStringLiteral("The mission's status line, costs, brief and roster will be here."), this));
}

void MissionHeaderView::refresh(const Agent& agent)
{
    agent_ = agent;
}
