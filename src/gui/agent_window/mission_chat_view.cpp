#include "gui/agent_window/mission_chat_view.h"

#include <QVBoxLayout>

MissionChatView::MissionChatView(const Agent& agent, const PageContext& context, QWidget* parent)
    : QWidget(parent), agent_(agent), context_(context)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(placeholderPage(QStringLiteral("Side chat"), QStringLiteral("A chat with the mission's agent about its reports will be here."), this));
}

void MissionChatView::refresh(const Agent& agent)
{
    agent_ = agent;
}
