/*
 * Shows a channel's chats as a scrolling list of clickable rows under a fixed header with the
 * archived toggle. The pane builds the frame once, and relistItems turns a listing into rows. A
 * row doesn't open its chat itself: a click sets the selection in the shared hub state, and its
 * context menu comes from ConversationShelf with the same store and state.
 */
#include "gui/conversation/channel_pane.h"

#include "base/agent_window/hub_state.h"
#include "base/conversation/chat_archive.h"
#include "base/conversation/report_list.h"
#include "base/look/palette.h"
#include "gui/conversation/shelf_controls.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "platform/defaults.h"
#include "platform/words.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ConversationShelf;

ChannelRow::ChannelRow(const Conversation& chat, bool archived, const PageContext& context, QWidget* parent)
    : QAbstractButton(parent), chat_(chat), archived_(archived), context_(context)
{
    setObjectName(QStringLiteral("row:") + chat.id);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent relies on for
    // its fill.
    setAttribute(Qt::WA_Hover);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 4, 10, 4);
    v->setSpacing(3);
    question_ = new ClampedText(2, this);
    question_->setObjectName(QStringLiteral("question"));
    // A waiting chat stands out by its heavier question.
    question_->setFont(Look::font(font(), Look::Text::body, chat.waiting() ? QFont::DemiBold : QFont::Normal));
    question_->setText(ReportList::question(chat));
    // The labels cover most of the row, so each lets the mouse through and the button beneath gets
    // the hover, press and click.
    question_->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(question_);
    // A chat without a preview gets no label at all, so its row is shorter and has no blank line.
    if (const auto text = ReportList::preview(chat)) {
        preview_ = new ClampedText(2, this);
        preview_->setObjectName(QStringLiteral("preview"));
        preview_->setFont(Look::font(font(), Look::Text::callout));
        Look::tint(preview_, Palette::secondary());
        preview_->setText(*text);
        preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(preview_);
    }
    meta_ = new QLabel(ReportList::channelMeta(chat, QLocale(), QTimeZone::systemTimeZone()), this);
    meta_->setObjectName(QStringLiteral("meta"));
    meta_->setTextFormat(Qt::PlainText);
    meta_->setForegroundRole(QPalette::WindowText); // not the button's text role
    meta_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(meta_, Palette::tertiary());
    meta_->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(meta_);
    // Copied for the click handler, since the chat passed in is a reference that may be gone by
    // then.
    const QString id = chat.id;
    connect(this, &QAbstractButton::clicked, this,
            [this, id] { context_.state.setSelection(HubState::Selection::chat(id)); });
    if (archived) {
        // The effect covers the row with its children, so the texts fade together with the
        // background. The row takes ownership of it.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(ReportList::archivedOpacity);
        setGraphicsEffect(fade);
    }
}

// The height follows from the labels present. The layout is set in the constructor, so it is there
// whenever this is asked.
QSize ChannelRow::sizeHint() const { return layout()->sizeHint(); }

QMenu* ChannelRow::menu() { return ConversationShelf::menu(this, chat_, archived_, context_.store, context_.state); }

// popup returns at once, so the menu has to outlive this handler.
void ChannelRow::contextMenuEvent(QContextMenuEvent* e) { menu()->popup(e->globalPos()); }

// Paints the background only. The labels are child widgets drawn after it, so the fill lies under
// the text.
void ChannelRow::paintEvent(QPaintEvent*)
{
    // A plain button: only a faint fill under the pointer.
    if (!underMouse() && !isDown())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::quaternaryFill().in(palette());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---------------------------------------------------------------------------------------------

ChannelPane::ChannelPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                         QWidget* parent)
    : ListPage(page, input, context, parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);

    // Kept outside the scroll area, so the title and toggle stay in view while the list moves.
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(Look::Margin::panel);
    h->setSpacing(Look::Space::roomy);
    h->addWidget(new IconTile(page.icon, Palette::chat(), 30, header));
    // In this desktop's words, as the sidebar's row names it ("On this computer").
    auto* title = new QLabel(platform::Words::shown(page.title), header);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText); // it may hold the persona's name
    title->setFont(Look::font(font(), Look::Text::title2, QFont::Bold));
    h->addWidget(title);
    h->addStretch(1);
    toggle_ = new ArchivedToggle(header);
    h->addWidget(toggle_);
    v->addWidget(header);
    v->addWidget(Look::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(Look::Space::hair);
    // The rows have their own layout inside the column, so relisting them leaves the empty note
    // and the stretch below in their places.
    list_ = new QVBoxLayout;
    list_->setSpacing(Look::Space::hair);
    column->addLayout(list_);
    empty_ = new QLabel(ReportList::nothingHere, inner);
    empty_->setObjectName(QStringLiteral("empty"));
    Look::tint(empty_, Palette::secondary());
    column->addWidget(empty_);
    column->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);

    // Comes last because relistItems needs list_, which has to exist before the page starts.
    start();
}

// Brings rows_ and the layout in line with the listing; the function passed in makes a row for a
// chat and its archived state. Returns the number of rows, 0 when there is nothing to show.
qsizetype ChannelPane::relistItems(const ConversationShelf::Listing& l)
{
    ConversationShelf::relist<ChannelRow>(list_, rows_, l.shown, l.archived, [this](const Conversation& c, bool a) {
        // list_ is nested in the column, so parentWidget() climbs to the scroll area's inner
        // widget, and new rows become its children.
        return new ChannelRow(c, a, context_, list_->parentWidget());
    });
    return rows_.size();
}
