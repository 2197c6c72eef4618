/*
 * Shows one conversation, or the start of a new one, with a header above, the transcript or an
 * empty page in the middle and the composer below. Whatever changes, whether new input from the
 * owner or a report from the sender, runs through update(), which finds the conversation again by
 * its id and brings header, body and composer in line with it. A message travels from the composer
 * to send(), which has the sender start a new run or follow up the open conversation. The unsent
 * text is kept in the shared window state, which composer and sender both read and write.
 */
#include "gui/conversation/chat_pane.h"
#include "platform/words.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/sidebar_model.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/look/palette.h"
#include "base/speech/voice.h"
#include "gui/conversation/composer.h"
#include "gui/conversation/transcript.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Conversation kinds that get special treatment in headerKey(): a board conversation has the
// meeting header and a brief has no header at all.
const QString kBoard = QStringLiteral("board");
const QString kBrief = QStringLiteral("brief");

using namespace Look;

void dim(QWidget* w) { tint(w, Palette::secondary()); }

} // namespace

// The sender's hooks capture the pane and run later, so they look at composer_ and updating_ at
// the time of the call. The composer is built further down, which is why the text hook tests it
// for null before refreshing it.
ChatPane::ChatPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent),
      page_(page),
      input_(input),
      sender_(ChatSender::Hooks{[this] { return context_.state.message(); },
                                [this](const QString& text) {
                                    context_.state.setMessage(text);
                                    if (composer_)
                                        composer_->refresh();
                                },
                                [this] {
                                    // A report that arrives while update() is running starts no
                                    // nested pass. Nothing is lost by that, because update() reads
                                    // the sender's waiting state and note after handing it the
                                    // published run.
                                    if (!updating_)
                                        update();
                                }})
{
    setObjectName(QStringLiteral("chatPane"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    headerLayout_ = new QVBoxLayout;
    headerLayout_->setContentsMargins(Look::Margin::none);
    headerLayout_->setSpacing(Look::Space::none);
    v->addLayout(headerLayout_);

    auto* bodyHost = new QWidget(this);
    body_ = new QStackedLayout(bodyHost);
    empty_ = new QWidget(bodyHost);
    empty_->setObjectName(QStringLiteral("emptyState"));
    body_->addWidget(empty_);
    // The stretch of 1 gives the body all spare height, so header and composer keep their own.
    v->addWidget(bodyHost, 1);
    v->addWidget(divider(this));

    // The binding goes straight to the window state and holds no copy here, so a half-written
    // message outlives this pane. What send() returns tells the composer whether to empty its
    // field.
    composer_ = new Composer(
        Composer::Binding{[this] { return context_.state.message(); },
                          [this](const QString& text) { context_.state.setMessage(text); }},
        [this](const QString& text) { return send(text); }, Voice::shared(), this);
    // Only the store's waiting image is cleared here. The chip follows when an update() finds no
    // pending image and passes none to the composer.
    connect(composer_, &Composer::imageDropped, this, [this] { context_.store.setPendingImage(std::nullopt); });
    v->addWidget(composer_);

    buildEmpty();
    update();
}

void ChatPane::refresh(const ReadingPage& page, const ReadingInput& input)
{
    page_ = page;
    input_ = input;
    update();
}

void ChatPane::update()
{
    updating_ = true;
    // The conversation is looked up afresh in the latest input, never carried over from the
    // previous pass. If the page names an id that is not in the list, chat_ stays empty and the
    // pane behaves as for a new chat.
    chat_.reset();
    if (page_.chat)
        for (const Conversation& c : input_.chats)
            if (c.id == *page_.chat) {
                chat_ = c;
                break;
            }
    const auto agent = context_.store.chatAgent();
    // This comes before the composer is brought up to date, since waiting() and note() below must
    // already reflect the published run.
    if (agent)
        sender_.published(context_.store.runs().value(agent->name));

    const HeaderKey key = headerKey();
    // The first pass always goes through buildHeader(). Later ones do so only when the key
    // differs, so a refresh that merely brings new turns leaves the header's widgets alone.
    if (!headerBuilt_ || !(key == shownHeader_)) {
        headerBuilt_ = true;
        // The key is stored first because buildHeader() draws from shownHeader_, not from chat_.
        shownHeader_ = key;
        buildHeader();
    }

    // The transcript is created for the first conversation shown and then reused, being given the
    // agent and the conversation on each pass. Without an agent the empty page is shown even if a
    // conversation was found.
    if (chat_ && agent) {
        if (!transcript_) {
            transcript_ = new Transcript(*agent, TurnActions::desktop(), body_->parentWidget());
            body_->addWidget(transcript_);
        }
        transcript_->setAgent(*agent);
        transcript_->setChat(*chat_);
        body_->setCurrentWidget(transcript_);
    } else {
        body_->setCurrentWidget(empty_);
    }

    const QString persona = input_.persona;
    // With the persona "Ada" the field reads "Reply to Ada…" in an open conversation and "Message
    // Ada…" in a new chat.
    composer_->setPlaceholder((chat_ ? QStringLiteral("Reply to ") : QStringLiteral("Message ")) + persona
                              + QStringLiteral("\u2026"));
    // Two things hold the composer back: a turn at work in the shown conversation, and a message
    // the sender is still waiting on, which covers the time before a new chat has any
    // conversation.
    composer_->setBusy((chat_ && chat_->working()) || sender_.waiting());
    const auto& pending = context_.store.pendingImage();
    // A waiting screenshot belongs to one agent. It is shown only if that is the chat agent; one
    // meant for another agent stays in the store without appearing here.
    composer_->setImage(agent && pending && pending->agent == agent->name ? std::optional<QByteArray>(pending->png)
                                                                          : std::nullopt);
    composer_->setNote(sender_.note());
    composer_->refresh();
    updating_ = false;
}

// Boils the conversation down to what the header shows. The default key, of kind none, stands for
// a new chat and for a brief, and a field that the kind does not use keeps its default, so it
// cannot cause a rebuild.
ChatPane::HeaderKey ChatPane::headerKey() const
{
    HeaderKey key;
    if (!chat_)
        return key;
    const QString kind = HubLists::firstKind(*chat_);
    if (kind == kBoard) {
        key.kind = HeaderKey::Kind::meeting;
        key.attendees = chat_->attendees();
        key.agenda = chat_->agenda();
    } else if (kind != kBrief) {
        key.kind = HeaderKey::Kind::channel;
        key.channel = chat_->channel();
        // A channel without a known title is shown under its raw channel name.
        key.title = platform::Words::shown(HubLists::channelTitle(key.channel, input_.persona).value_or(key.channel));
    }
    return key;
}

void ChatPane::buildHeader()
{
    // Deleting the widget also takes it out of headerLayout_ and removes its children, and on the
    // first build it deletes null, which does nothing. The pointer is then reset because a key of
    // kind none returns without a new header.
    delete header_;
    header_ = nullptr;
    if (shownHeader_.kind == HeaderKey::Kind::none)
        return;
    header_ = new QWidget(this);
    auto* v = new QVBoxLayout(header_);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    if (shownHeader_.kind == HeaderKey::Kind::meeting) {
        header_->setObjectName(QStringLiteral("meetingHeader"));
        const QColor lead = Palette::lead().in(palette());
        auto* row = new QHBoxLayout;
        row->setSpacing(Look::Space::small);
        const bool agenda = shownHeader_.agenda.has_value();
        // With an agenda the bottom margin shrinks to 2, since the agenda's own row follows and
        // brings the closing 8.
        row->setContentsMargins(16, 8, 16, agenda ? 2 : 8);
        row->addWidget(symbol(QStringLiteral("person.3.fill"), lead, 16, header_));
        auto* room = new QLabel(QStringLiteral("In the room:"), header_);
        dim(room);
        row->addWidget(room);
        QStringList names = shownHeader_.attendees;
        if (names.isEmpty())
            names = {QStringLiteral("(not recorded for older meetings)")};
        QColor fill = lead;
        // The low alpha leaves a pale wash of the lead colour behind the name, so the text stays
        // readable.
        fill.setAlphaF(0.14);
        for (const QString& name : std::as_const(names)) {
            auto* chip = new QLabel(name, header_);
            chip->setObjectName(QStringLiteral("attendee"));
            QFont f = Look::font(chip->font(), Look::Text::caption);
            f.setWeight(QFont::Medium);
            chip->setFont(f);
            chip->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border-radius: 8px;"
                                               " padding: 2px 7px; }")
                                    .arg(fill.red())
                                    .arg(fill.green())
                                    .arg(fill.blue())
                                    .arg(fill.alphaF()));
            row->addWidget(chip);
        }
        row->addStretch(1);
        v->addLayout(row);
        if (agenda) {
            auto* about = new QLabel(QStringLiteral("About: ") + *shownHeader_.agenda, header_);
            about->setObjectName(QStringLiteral("agenda"));
            about->setWordWrap(true);
            // Plain text keeps an agenda that contains tags from being rendered as rich text.
            about->setTextFormat(Qt::PlainText);
            dim(about);
            auto* h = new QHBoxLayout;
            h->setContentsMargins(16, 0, 16, 8);
            h->addWidget(about);
            v->addLayout(h);
        }
    } else {
        header_->setObjectName(QStringLiteral("channelHeader"));
        auto* button = new QPushButton(header_);
        button->setObjectName(QStringLiteral("channelButton"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QStringLiteral("All chats ") + shownHeader_.title.toLower());
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"));
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(Look::Space::medium);
        row->addWidget(symbol(QStringLiteral("chevron.left"), Look::secondary(palette()), 12, button));
        row->addWidget(
            new IconTile(HubLists::channelIcon(shownHeader_.channel).value_or(QStringLiteral("bubble.left.fill")),
                         Palette::chat(), 22, button));
        auto* title = new QLabel(shownHeader_.title, button);
        title->setObjectName(QStringLiteral("channelTitle"));
        QFont hf = title->font();
        hf.setBold(true);
        title->setFont(hf);
        row->addWidget(title);
        row->addStretch(1);
        // A push button sizes itself by its own text and icon, not by a layout placed inside it.
        // The height is therefore set by hand: the 22 tile plus margins of 8 above and below, 38
        // in all.
        button->setMinimumHeight(22 + 16);
        const QString channel = shownHeader_.channel;
        connect(button, &QPushButton::clicked, this,
                [this, channel] { context_.state.setSelection(HubState::Selection::channel(channel)); });
        v->addWidget(button);
    }
    v->addWidget(divider(header_));
    headerLayout_->addWidget(header_);
}

// Runs once, from the constructor, so the icon and summary are those of the chat agent at that
// time. Without an agent the default icon and an empty summary stand in.
void ChatPane::buildEmpty()
{
    const auto agent = context_.store.chatAgent();
    auto* v = new QVBoxLayout(empty_);
    v->setSpacing(Look::Space::medium);
    v->addStretch(1);
    v->addWidget(symbol(agent ? agent->icon : Agent::defaultIcon, Look::secondary(palette()), 36, empty_), 0,
                 Qt::AlignHCenter);
    auto* summary = new QLabel(agent ? agent->summary : QString(), empty_);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignHCenter);
    // A wrapped label in an aligned layout item is given its one-line height: fix its width and
    // ask for the height its wrapped lines take, or a long summary is cut after its first line.
    summary->setFixedWidth(std::min(320, summary->fontMetrics().horizontalAdvance(summary->text()) + 4));
    summary->setMinimumHeight(summary->heightForWidth(summary->width()));
    dim(summary);
    v->addWidget(summary, 0, Qt::AlignHCenter);
    auto* note = new QLabel(QStringLiteral("It works in the background, so you can close this window."), empty_);
    note->setFont(Look::font(note->font(), Look::Text::caption));
    tint(note, Palette::tertiary());
    v->addWidget(note, 0, Qt::AlignHCenter);
    v->addStretch(1);
}

// Returns false at once when a new chat has no agent to go to; otherwise the sender's answer is
// passed on. The open conversation decides between asking anew and following up.
bool ChatPane::send(const QString& text)
{
    AgentStore& store = context_.store;
    AgentEngine& engine = context_.engine;
    if (!chat_) {
        const auto agent = store.chatAgent();
        if (!agent)
            return false;
        const Agent to = *agent;
        // The selection stays on the new chat until its run is published: turning to the
        // newest conversation earlier would show the previous one, and a quick second message
        // would follow that one up.
        return sender_.send(
            text,
            [&engine, to](const QString& t, ChatSender::Started started) {
                return engine.ask(to, t, std::move(started));
            },
            ChatSend::notStarted, [this] { context_.state.setSelection(std::nullopt); });
    }
    // A copy, because update() resets and refills chat_, while the lambda needs the conversation
    // the message was written for.
    const Conversation chat = *chat_;
    return sender_.send(
        text,
        [&engine, chat](const QString& t, ChatSender::Started started) {
            return engine.follow(chat, t, std::move(started));
        },
        ChatSend::cannotFollow, {}, true);
}
