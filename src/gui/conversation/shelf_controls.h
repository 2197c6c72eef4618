#pragma once
// What the briefs, the meeting room and the channel places share: the "Archived (N)" switch
// over the one setting they all follow, the archive / trash menu of a listed conversation,
// the header's title block, and text clamped to a number of lines.
#include "base/agents/conversation.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLayout>
#include <QWidget>
#include <functional>

class AgentStore;
class HubState;
class QMenu;
namespace platform { class Defaults; }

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
        const auto same = std::find_if(old.begin(), old.end(), [&](Item* k) { return k->chat() == c && k->archived() == a; });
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

// The widget's font at `factor` of its size (caption 0.85, callout 0.95, the third title size
// 1.3) in `weight`.
QFont fontOf(const QWidget* w, double factor, QFont::Weight weight = QFont::Normal);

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
