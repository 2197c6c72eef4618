#include "gui/agent_window/run_list_view.h"

#include <QVBoxLayout>

RunListView::RunListView(const Agent& agent, const PageContext& context, QWidget* parent)
    : QWidget(parent), agent_(agent), context_(context)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(QStringLiteral("Runs"), QStringLiteral("The mission's runs, grouped by team batch with live progress and report cards, will be here."), this));
}

void RunListView::refresh(const Agent& agent)
{
    agent_ = agent;
}
