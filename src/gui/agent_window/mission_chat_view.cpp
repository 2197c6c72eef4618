/*
 * Shows one conversation about a mission's reports, or an invitation when there is none, above a
 * composer. update() makes the choice: it passes the agent's runs to the sender, picks the
 * conversation, then sets heading, body and composer to match. A send runs update() first, so the
 * message goes to the conversation just picked, or starts a new one when there was none. The typed
 * text and the wish for a new chat live in the window state, and the sender and the composer both
 * reach the text through it.
 */
#include "gui/agent_window/mission_chat_view.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_header.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/look/palette.h"
#include "base/speech/voice.h"
#include "gui/conversation/composer.h"
#include "gui/conversation/transcript.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using Look::divider;

MissionChatView::MissionChatView(const Agent& agent, const PageContext& context, QWidget* parent)
    : QWidget(parent),
      agent_(agent),
      context_(context),
      sender_(ChatSender::Hooks{[this] { return context_.state.missionMessage(); },
                                [this](const QString& text) {
                                    context_.state.setMissionMessage(text);
                                    // The composer shows the same stored text, so it must read it
                                    // again after the sender changes it. The pointer is null until
                                    // the constructor has made the composer.
                                    if (composer_)
                                        composer_->refresh();
                                },
                                [this] {
                                    // update() itself calls into the sender, so a change reported
                                    // from there must not start a second update() inside the
                                    // first.
                                    if (!updating_)
                                        update();
                                }})
{
    setObjectName(QStringLiteral("missionChat"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(Look::Margin::card);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("sideChatTitle"));
    QFont hf = title_->font();
    hf.setBold(true);
    title_->setFont(hf);
    head->addWidget(title_);
    head->addStretch(1);
    new_ = new QToolButton(this);
    new_->setObjectName(QStringLiteral("sideChatNew"));
    new_->setAutoRaise(true);
    new_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    new_->setText(QStringLiteral("New"));
    new_->setIcon(Symbols::icon(QStringLiteral("square.and.pencil")));
    // A fresh start only: the typed text stays and no conversation goes.
    connect(new_, &QToolButton::clicked, this, [this] { context_.state.setMissionNewChat(true); });
    head->addWidget(new_);
    v->addLayout(head);
    v->addWidget(divider(this));

    auto* bodyHost = new QWidget(this);
    body_ = new QStackedLayout(bodyHost);
    invitation_ = new QLabel(
        QStringLiteral("Ask about these reports: what matters, what to read first, what it means for you."), bodyHost);
    invitation_->setObjectName(QStringLiteral("sideChatInvitation"));
    invitation_->setWordWrap(true);
    invitation_->setAlignment(Qt::AlignCenter);
    invitation_->setMargin(24);
    Look::tint(invitation_, Palette::secondary());
    body_->addWidget(invitation_);
    v->addWidget(bodyHost, 1);
    v->addWidget(divider(this));

    composer_ = new Composer(
        Composer::Binding{[this] { return context_.state.missionMessage(); },
                          [this](const QString& text) { context_.state.setMissionMessage(text); }},
        [this](const QString& text) { return send(text); }, Voice::shared(), this);
    v->addWidget(composer_);
    // Comes last, because update() uses the title, the body and the composer without null checks.
    // The transcript is the one part it creates itself.
    update();
}

void MissionChatView::refresh(const Agent& agent)
{
    agent_ = agent;
    update();
}

// Hides QWidget::update(): this one works out anew what is shown, where the base method would just
// schedule a repaint.
void MissionChatView::update()
{
    updating_ = true;
    AgentStore& store = context_.store;
    sender_.published(store.runs().value(agent_.name));
    chat_.reset();
    // While a new chat's first message is on its way the invitation stays: the newest
    // conversation is still the previous one, and a reply would land there.
    const bool startingNew = sender_.waiting() && !sender_.following();
    // Once a first message has gone, missionNewChat is false again, yet waiting() true with
    // following() false still makes startingNew true, so chat_ stays empty and the invitation
    // stays up.
    if (!context_.state.missionNewChat() && !startingNew) {
        const QList<Conversation> chats = store.conversations(agent_);
        if (!chats.isEmpty())
            chat_ = chats.first();
    }

    const QString subject = MissionHeaderModel::title(agent_, context_.persona ? context_.persona() : QString());
    const QString heading = QStringLiteral("Chat about ") + subject;
    if (title_->text() != heading)
        title_->setText(heading);

    if (chat_) {
        // Made for the first conversation and kept from then on. Later calls hand it the agent and
        // the chat, and the stack switches between it and the invitation.
        if (!transcript_) {
            transcript_ = new Transcript(agent_, TurnActions::desktop(), body_->parentWidget());
            body_->addWidget(transcript_);
        }
        transcript_->setAgent(agent_);
        transcript_->setChat(*chat_);
        body_->setCurrentWidget(transcript_);
    } else {
        body_->setCurrentWidget(invitation_);
    }

    composer_->setPlaceholder(chat_ ? QStringLiteral("Reply\u2026")
                                    : QStringLiteral("Ask about ") + subject + QStringLiteral("\u2026"));
    composer_->setBusy((chat_ && chat_->working()) || sender_.waiting());
    composer_->setNote(sender_.note());
    composer_->refresh();
    updating_ = false;
}

bool MissionChatView::send(const QString& text)
{
    AgentEngine& engine = context_.engine;
    update(); // the conversation on screen, afresh
    if (!chat_) {
        // The closure gets its own copy, so a refresh that replaces agent_ cannot change whom the
        // message goes to.
        const Agent to = agent_;
        const bool went = sender_.send(
            text,
            [&engine, to](const QString& t, ChatSender::Started started) {
                return engine.chat(to, t, std::move(started));
            },
            ChatSend::notStarted);
        // Cleared only when the message went. After a refusal the wish for a new chat stands, and
        // the previous conversation does not come back on screen.
        if (went)
            context_.state.setMissionNewChat(false);
        return went;
    }
    // Copied for the same reason: each update() resets chat_, while the reply must stay with the
    // conversation picked above.
    const Conversation chat = *chat_;
    return sender_.send(
        text,
        [&engine, chat](const QString& t, ChatSender::Started started) {
            return engine.follow(chat, t, std::move(started));
        },
        ChatSend::cannotFollow, {}, true);
}
