#pragma once
// The unread list: a pill with the red dot and "<n> unread" that opens a menu of the unread
// runs, newest first, and "Mark all read". The menu acts on the list as it was when it opened;
// a run picked from it is signalled with its agent.
#include "base/agents/store_records.h"

#include <QAbstractButton>

class AgentStore;
class QMenu;
struct Agent;

namespace gui {

class UnreadPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit UnreadPill(AgentStore& store, QWidget* parent = nullptr);
    // Takes the store's count as it is now.
    void refresh();
    // The store's list as it is now; the pill keeps only its count, so that the store can take
    // what was read out of its list without copying the rest.
    QList<agentstore::Unread> runs() const;
    QMenu* menu() const { return menu_; }
    void fillMenu();
    QSize sizeHint() const override;

signals:
    void agentChosen(const Agent& agent); // its run was picked: the agents window shows it

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AgentStore& store_;
    qsizetype count_ = 0;
    QMenu* menu_;
};

} // namespace gui
