#pragma once
// The unread list: a pill with the red dot and "<n> unread" that opens a menu of the unread
// runs, newest first, and "Mark all read". The menu acts on the list as last shown.
#include "base/agents/store_records.h"

#include <QAbstractButton>
#include <functional>

class AgentStore;
class QMenu;
struct Agent;

namespace gui {

class UnreadPill : public QAbstractButton {
    Q_OBJECT
public:
    UnreadPill(AgentStore& store, std::function<void(const Agent&)> show, QWidget* parent = nullptr);
    // Takes the store's list as it is now.
    void refresh();
    const QList<agentstore::Unread>& runs() const { return runs_; }
    QMenu* menu() const { return menu_; }
    void fillMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AgentStore& store_;
    std::function<void(const Agent&)> show_;
    QList<agentstore::Unread> runs_;
    QMenu* menu_;
};

} // namespace gui
