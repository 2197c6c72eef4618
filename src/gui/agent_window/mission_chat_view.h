#pragma once
// The mission page's side chat: a conversation with the mission's own agent about its reports.
#include "base/agents/agent.h"
#include "base/conversation/chat_send.h"
#include "gui/shell/page_view.h"

#include <QWidget>
#include <optional>

class Composer;
class QLabel;
class QStackedLayout;
class QToolButton;
class Transcript;

class MissionChatView : public QWidget {
    Q_OBJECT
public:
    MissionChatView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);

    // The conversation on screen; none shows the invitation.
    const std::optional<Conversation>& chat() const { return chat_; }
    QLabel* title() const { return title_; }
    QToolButton* newButton() const { return new_; }
    QLabel* invitation() const { return invitation_; }
    Transcript* transcript() const { return transcript_; }
    Composer* composer() const { return composer_; }

private:
    void update();
    bool send(const QString& text);

    Agent agent_;
    PageContext context_;
    std::optional<Conversation> chat_;
    ChatSender sender_;
    QLabel* title_;
    QToolButton* new_;
    QStackedLayout* body_;
    QLabel* invitation_;
    Transcript* transcript_ = nullptr;
    Composer* composer_ = nullptr;
    bool updating_ = false;
};
