#include "gui/mission_editor/mission_quick_edit.h"

#include "gui/agent_window/page_view.h"

#include <QVBoxLayout>

MissionQuickEdit::MissionQuickEdit(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent)
    : QWidget(parent), agent_(agent), store_(store), state_(state)
{
    auto* v = new QVBoxLayout(this);
    v->addWidget(placeholderPage(QStringLiteral("Quick edit"),
                                 QStringLiteral("The mission's title, goal, schedule and Active switch will be here."), this));
}

MissionQuickEdit::~MissionQuickEdit()
{
    commit();
}

void MissionQuickEdit::commit()
{
    committed_ = true;
}
