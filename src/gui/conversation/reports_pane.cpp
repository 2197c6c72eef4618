/*
 * Builds a pane that lists conversations as cards, and the cards themselves. The pane's
 * constructor makes the header, the switch, the card list and the empty note, then calls start(),
 * which reaches relistItems() through the base page's redraw(). A card reads its conversation
 * once, in its constructor, and has no way to update itself, so a changed conversation gets a new
 * card. Clicks don't alter the cards directly: they go to the shared state, the store or the
 * defaults, and the pane is drawn again from those.
 */
#include "gui/conversation/reports_pane.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/conversation/chat_archive.h"
#include "base/conversation/report_list.h"
#include "base/look/palette.h"
#include "gui/conversation/shelf_controls.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace ConversationShelf;

namespace {

// Plain text is forced because these strings come from conversations and pages: a title such as
// "<b>x</b>" shows its tags instead of turning bold. Wrapping is on by default, and callers that
// need a single line switch it off afterwards.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    Look::tint(l, colour);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    Look::tint(b, QPalette::Link);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------

BriefCard::BriefCard(const Conversation& chat, bool archived, const PageContext& context, QWidget* parent)
    : QFrame(parent), chat_(chat), archived_(archived), context_(context)
{
    // The id makes the name unique per conversation, so a card can be looked up among the pane's
    // children: id "a1" gives "card:a1".
    setObjectName(QStringLiteral("card:") + chat.id);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::sheet);
    v->setSpacing(Look::Space::medium);
    const QColor secondary = Palette::secondary().in(palette());

    auto* top = new QHBoxLayout;
    date_ = label(ReportList::cardDate(chat, Clock::Context::current()),
                  Look::font(font(), Look::Text::body, QFont::DemiBold), Palette::primary().in(palette()), this);
    date_->setWordWrap(false);
    top->addWidget(date_);
    // messages_ stays null when there is no text to show, as do agenda_, attendees_, writing_ and
    // report_ below, so users of those accessors must check for null.
    if (const QString m = ReportList::messages(chat); !m.isEmpty()) {
        messages_ = label(m.trimmed(), font(), secondary, this);
        messages_->setWordWrap(false);
        top->addWidget(messages_);
    }
    top->addStretch(1);
    open_ = linkButton(ReportList::open, this);
    open_->setObjectName(QStringLiteral("open"));
    // The handler runs long after the constructor's `chat` reference may have gone, so it keeps
    // its own copy of the id.
    const QString id = chat.id;
    connect(open_, &QPushButton::clicked, this,
            [this, id] { context_.state.setSelection(HubState::Selection::chat(id)); });
    top->addWidget(open_);
    v->addLayout(top);

    if (const auto about = ReportList::agendaLine(chat)) {
        agenda_ = label(*about, Look::font(font(), Look::Text::callout), Palette::primary().in(palette()), this,
                        QStringLiteral("agenda"));
        v->addWidget(agenda_);
    }
    if (const auto room = ReportList::attendeesLine(chat)) {
        attendees_
            = label(*room, Look::font(font(), Look::Text::caption), secondary, this, QStringLiteral("attendees"));
        v->addWidget(attendees_);
    }
    // A working conversation shows the busy row even if it already has a report, so at most one of
    // writing_ and report_ is set. Nothing here swaps one for the other later; that takes a new
    // card.
    if (chat.working()) {
        writing_ = new QWidget(this);
        writing_->setObjectName(QStringLiteral("writing"));
        auto* h = new QHBoxLayout(writing_);
        h->setContentsMargins(Look::Margin::none);
        auto* spin = new QProgressBar(writing_);
        // An equal minimum and maximum of 0 turn the bar into a busy indicator without a
        // percentage.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(28, 6);
        h->addWidget(spin);
        h->addWidget(label(ReportList::writing, font(), secondary, writing_));
        h->addStretch(1);
        v->addWidget(writing_);
    } else if (const auto text = ReportList::report(chat)) {
        report_ = new MarkdownView(*text, this);
        report_->setObjectName(QStringLiteral("report"));
        v->addWidget(report_);
    }
    if (archived) {
        // The effect is set on the card, so it fades the background and every child together. The
        // card takes ownership of it.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(ReportList::archivedOpacity);
        setGraphicsEffect(fade);
    }
}

// Each call makes a new menu that deletes itself when closed, so callers must not keep the pointer
// past that. A menu that is never opened lives until its parent card is deleted.
QMenu* BriefCard::menu() { return ConversationShelf::menu(this, chat_, archived_, context_.store, context_.state); }

// popup() returns at once and leaves the menu open, which is why the menu has to live on the heap.
void BriefCard::contextMenuEvent(QContextMenuEvent* e) { menu()->popup(e->globalPos()); }

void BriefCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the stroke inside the widget. A 200 by 100 card gets a shape from
    // 0.5 to 199.5 across and 0.5 to 99.5 down, so the thin edge isn't clipped at the border.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, Palette::card().in(palette()));
    p.setPen(QPen(Palette::edge().in(palette()), 0.5));
    p.drawPath(shape);
}

// ---------------------------------------------------------------------------------------------

ReportsPane::ReportsPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                         QWidget* parent)
    : ListPage(page, input, context, parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);

    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(Look::Margin::panel);
    h->setSpacing(Look::Space::roomy);
    h->addWidget(new IconTile(page.icon, Palette::lead(), 30, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Look::Space::hair);
    titles->addWidget(label(page.title, Look::font(font(), Look::Text::title2, QFont::Bold),
                            Palette::primary().in(palette()), header, QStringLiteral("title")));
    titles->addWidget(label(page.note, Look::font(font(), Look::Text::caption), Palette::secondary().in(palette()),
                            header, QStringLiteral("note")));
    h->addLayout(titles, 1);
    toggle_ = new ArchivedToggle(header);
    h->addWidget(toggle_);
    if (page.team) {
        meeting_ = new QPushButton(ReportList::callMeeting, header);
        meeting_->setObjectName(QStringLiteral("callMeeting"));
        meeting_->setIcon(
            QIcon(Look::symbolPixmap(QStringLiteral("person.3"), palette().color(QPalette::ButtonText), 16, this)));
        // The handler holds a copy of the team because `page` is only borrowed for the
        // constructor. The button keeps this team for its whole life.
        const QString team = *page.team;
        connect(meeting_, &QPushButton::clicked, this, [this, team] {
            MeetingInvite invite;
            invite.team = team;
            // The pane opens no sheet itself; it only places the invite, with the team filled in,
            // in the shared state.
            context_.state.setMeetingSetup(invite);
        });
        h->addWidget(meeting_);
    }
    v->addWidget(header);
    v->addWidget(Look::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(Look::Margin::sheet);
    column->setSpacing(Look::Space::large);
    // The cards get a layout of their own because relist() takes every item out of the layout it
    // is given. The empty note and the stretch sit in the outer column and so survive each
    // relisting.
    list_ = new QVBoxLayout;
    list_->setSpacing(Look::Space::large);
    column->addLayout(list_);
    empty_ = label(ReportList::nothingYet, font(), Palette::secondary().in(palette()), inner, QStringLiteral("empty"));
    column->addWidget(empty_);
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // viewport.
    column->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);

    // Must come last: redraw() uses toggle_, list_ and empty_ without checking them. It also calls
    // the pure virtual relistItems(), so the base constructor could not do this itself.
    start();
}

qsizetype ReportsPane::relistItems(const ConversationShelf::Listing& l)
{
    // A card whose conversation and archive flag are as drawn stays; the others are built anew.
    ConversationShelf::relist<BriefCard>(list_, cards_, l.shown, l.archived, [this](const Conversation& c, bool a) {
        // list_ is nested in the column, so its parent widget is the scroll area's inner widget.
        // Giving the card that parent from the start keeps it from ever being a window of its own.
        return new BriefCard(c, a, context_, list_->parentWidget());
    });
    // relist() has updated cards_ by now; redraw() shows the empty note when this count is 0.
    return cards_.size();
}

// The marking reads chats_ when the timer fires, not when the pane is shown. It covers the whole
// list, including archived conversations that the switch keeps hidden. With the pane as the
// timer's context, nothing runs if the pane is destroyed first.
void ReportsPane::showEvent(QShowEvent* e)
{
    PageView::showEvent(e);
    // After the window's redraw that showed the pane: marking refreshes the store, which
    // redraws the window again.
    QTimer::singleShot(0, this, [this] { context_.store.markSeen(ReportList::turns(chats_)); });
}
