#pragma once
// What the briefs, the meeting room and the channel places share: the "Archived (N)" switch
// over the one setting they all follow, the archive / trash menu of a listed conversation,
// the page that lists them under it, and text clamped to a number of lines.
#include "base/agents/conversation.h"
#include "gui/shell/page_view.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLayout>
#include <QWidget>
#include <functional>

class AgentStore;
class QLabel;
class QVBoxLayout;
class HubState;
class QMenu;
namespace platform {
class Defaults;
}

namespace ConversationShelf {

// The standard user defaults, where the switch and the archive lists live.
platform::Defaults& defaults();

// "Archive" or "Unarchive" (then the window redraws through the state's tick), a divider and
// "Move to Trash", which sends the conversation's finished turns to the Trash at once.
QMenu* menu(QWidget* parent, const Conversation& chat, bool archived, AgentStore& store, HubState& state);

// The header's "Archived (N)" switch; hidden while nothing is archived, and it writes the
// shared setting when clicked.
class ArchivedToggle : public QCheckBox {
    Q_OBJECT
public:
    explicit ArchivedToggle(QWidget* parent);
    // Shows the count and the setting; hidden for none (the setting keeps its value).
    void show(qsizetype archived, bool on);
};

// What a list under the switch shows: the conversations in order, and which of them are archived
// (the switch is brought up to date with the count and the setting on the way).
struct Listing {
    QList<Conversation> shown;
    std::function<bool(const Conversation&)> archived;
};
Listing listing(const QList<Conversation>& chats, const QDateTime& now, ArchivedToggle* toggle);

// Lays out one item per shown conversation, in order: an item whose conversation and archive
// flag are as it drew them stays, the others are made anew by `make` and the left-over ones go.
// Items answer chat() and archived(). Returns whether anything changed.
template <class Item>
bool relist(QLayout* list, QList<Item*>& items, const QList<Conversation>& shown,
            const std::function<bool(const Conversation&)>& archived,
            const std::function<Item*(const Conversation&, bool)>& make)
{
    QList<Item*> next;
    QList<Item*> old = items;
    for (const Conversation& c : shown) {
        const bool a = archived(c);
        const auto same
            = std::find_if(old.begin(), old.end(), [&](Item* k) { return k->chat() == c && k->archived() == a; });
        if (same != old.end()) {
            next.append(*same);
            old.erase(same);
        } else {
            next.append(make(c, a));
        }
    }
    if (next == items && old.isEmpty())
        return false;
    for (Item* k : std::as_const(old))
        delete k;
    while (QLayoutItem* item = list->takeAt(0))
        delete item;
    for (Item* k : std::as_const(next))
        list->addWidget(k);
    items = next;
    return true;
}

// A page that lists the conversations its route names under the switch, and lays its items out
// again whenever they, the archive lists or the switch change.
class ListPage : public PageView {
    Q_OBJECT
public:
    ListPage(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
    const QList<Conversation>& chats() const { return chats_; }
    ArchivedToggle* archivedToggle() const { return toggle_; }
    QLabel* emptyNote() const { return empty_; }

protected:
    // Lays the items out for what is shown; returns how many there are.
    virtual qsizetype relistItems(const Listing& listing) = 0;
    // Called by the page once its switch, list and empty note exist: draws, then follows the switch.
    void start();
    void redraw();
    ReadingPage page_;
    QList<Conversation> chats_;
    ArchivedToggle* toggle_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

} // namespace ConversationShelf

// Wrapped text cut after `lines` lines, the last one ending in an ellipsis when cut.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(int lines, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The lines shown at `width`.
    QStringList shownLines(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int lines_;
};
