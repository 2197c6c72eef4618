/*
 * Supplies what the conversation lists have in common. On each redraw, ListPage has listing() read
 * the setting and the archive lists from the defaults and update the switch, then passes the
 * result to the subclass's relistItems() and shows the empty note if nothing was laid out. The
 * switch and the menu only write: the page hears of the switch through the defaults' change
 * signal, while the menu raises the state's tick. ClampedText stands apart and uses one
 * line-breaking method for both its height and its painting.
 */
#include "gui/conversation/shelf_controls.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/conversation/chat_archive.h"
#include "base/conversation/report_list.h"
#include "base/look/palette.h"
#include "gui/shell/look.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>

namespace ConversationShelf {

platform::Defaults& defaults() { return platform::Desktop::current().standardDefaults(); }

// The handlers copy the conversation but hold the store and the state by reference, so both must
// outlive the menu. The archive action uses the flag as it was when the menu was made.
QMenu* menu(QWidget* parent, const Conversation& chat, bool archived, AgentStore& store, HubState& state)
{
    auto* m = new QMenu(parent);
    m->setAttribute(Qt::WA_DeleteOnClose);
    QAction* shelf = m->addAction(archived ? ReportList::unarchive : ReportList::archive);
    QObject::connect(shelf, &QAction::triggered, m, [chat, archived, &state] {
        ChatShelf::set(chat, !archived, defaults());
        // Raised after the archive lists are written, so that whatever redraws on the tick reads
        // the new lists. Adding one gives a value that differs from the last.
        state.setTick(state.tick() + 1);
    });
    m->addSeparator();
    QAction* trash = m->addAction(ReportList::moveToTrash);
    trash->setObjectName(QStringLiteral("trash"));
    QObject::connect(trash, &QAction::triggered, m, [chat, &store] { store.deleteConversation(chat); });
    return m;
}

ArchivedToggle::ArchivedToggle(QWidget* parent) : QCheckBox(parent)
{
    setObjectName(QStringLiteral("archivedToggle"));
    setFont(Look::font(parent->font(), Look::Text::caption));
    setVisible(false);
    // clicked fires for the user's clicks but not for setChecked(), so show() can bring the box up
    // to date without writing the setting back.
    connect(this, &QCheckBox::clicked, this, [](bool on) { ReportList::setShowArchived(defaults(), on); });
}

// This two-argument show() hides QWidget::show() for callers that hold an ArchivedToggle. The
// check mark is kept in step even while the box is hidden, so it is right when the count rises
// from 0 again.
void ArchivedToggle::show(qsizetype archived, bool on)
{
    const QString title = ReportList::toggleTitle(archived);
    if (text() != title)
        setText(title);
    if (isChecked() != on)
        setChecked(on);
    setVisible(archived > 0);
}

Listing listing(const QList<Conversation>& chats, const QDateTime& now, ArchivedToggle* toggle)
{
    platform::Defaults& d = defaults();
    const ChatShelf::Lists lists = ChatShelf::read(d);
    Listing out;
    // The function is handed out in the result, so it captures copies. Every conversation in one
    // listing is judged by the same lists and the same instant.
    out.archived = [lists, now](const Conversation& c) { return ChatShelf::isArchived(c, lists, now); };
    const bool on = ReportList::showArchived(d);
    // The count is taken over all the chats, not over those shown, so the switch gives the number
    // of archived conversations even while it hides them.
    toggle->show(ReportList::archivedCount(chats, out.archived), on);
    out.shown = ReportList::shown(chats, on, out.archived);
    return out;
}

ListPage::ListPage(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent)
    : PageView(context, parent), page_(page), chats_(ReportList::pick(input.chats, page.chats))
{
}

void ListPage::start()
{
    // The switch is one setting for every place that lists conversations.
    connect(&defaults(), &platform::Defaults::changed, this, [this](const QString& key) {
        // A change under another key causes no redraw here.
        if (key == ReportList::showArchivedKey)
            redraw();
    });
    redraw();
}

// Replaces the page and its conversations together, since the page decides which chats are picked,
// then redraws.
void ListPage::refresh(const ReadingPage& page, const ReadingInput& input)
{
    page_ = page;
    chats_ = ReportList::pick(input.chats, page.chats);
    redraw();
}

void ListPage::redraw()
{
    // The context can supply its own clock; without one the system time is used.
    const QDateTime now = context_.now ? context_.now() : QDateTime::currentDateTime();
    empty_->setVisible(relistItems(listing(chats_, now, toggle_)) == 0);
}

} // namespace ConversationShelf

// ---------------------------------------------------------------------------------------------

ClampedText::ClampedText(int lines, QWidget* parent) : QWidget(parent), lines_(lines)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ClampedText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // New text may need a different number of lines, so the layout is asked again; the repaint is
    // needed even when the size stays the same.
    updateGeometry();
    update();
}

QStringList ClampedText::shownLines(int width) const
{
    QStringList out;
    if (text_.isEmpty() || width <= 0)
        return out;
    const QFontMetrics fm = fontMetrics();
    QString flat = text_;
    // QTextLayout breaks at a line separator but not at a newline. One character replaces one, so
    // positions in `flat` and in text_ still match.
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flat, font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (out.size() < lines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString piece = flat.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        out.append(piece);
        if (out.size() == lines_) {
            const int end = line.textStart() + line.textLength();
            // Text remains beyond the last allowed line. The ellipsis is added before eliding so
            // that it appears even when the piece would fit whole: with 2 lines allowed and 30
            // characters, a second line ending at 18 is cut, and elidedText() shortens it only if
            // it is now too wide.
            if (end < flat.size())
                out.last() = fm.elidedText(piece.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    for (QString& l : out)
        l = l.trimmed();
    return out;
}

int ClampedText::heightForWidth(int width) const
{
    // Empty text still takes up one line, so the widget doesn't collapse to no height.
    const qsizetype n = std::max<qsizetype>(1, shownLines(width).size());
    return int(n) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // Long text asks for 400 pixels and wraps instead of demanding its full width: 900 pixels of
    // text gives a hint of 400 and the height it needs there.
    const int w = std::min(fontMetrics().horizontalAdvance(text_), 400);
    return {w, heightForWidth(std::max(w, 1))};
}

QSize ClampedText::minimumSizeHint() const { return {20, fontMetrics().lineSpacing()}; }

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // Wraps at the current width just as heightForWidth() does, so the painted lines match the
    // reserved height.
    const QStringList lines = shownLines(width());
    const int h = fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRect(0, int(i) * h, width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
}
