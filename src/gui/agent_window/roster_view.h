#pragma once
// The mission header's roster: the solo agent, or the lead and its team agents, as round chips,
// then the add button. A chip's click opens its agent's inspector in a popover, shown while the
// window state's `inspect` holds the chip's key; the Edit and Add buttons ask the window for the
// agent editor through `agentEdit`.
#include "base/agent_window/mission_roster.h"
#include "base/agents/agent.h"

#include <QPointer>
#include <QWidget>

class AgentStore;
class HubState;
class MissionClickRow;
class Popover;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

class RosterView : public QWidget {
    Q_OBJECT
public:
    RosterView(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent = nullptr);
    // Rebuilds the chips only when they or the notes setting changed; follows `inspect`.
    void refresh(const Agent& agent, bool notes);

    const QList<MissionRosterModel::Chip>& chips() const { return chips_; }
    // The chip widget with this popover key, or null.
    MissionClickRow* chip(const QString& key) const;
    QWidget* addButton() const { return add_; }
    Popover* popover() const { return popover_; }
    // The key whose popover is open, none while closed.
    std::optional<QString> openKey() const;

private:
    void rebuild();
    void syncPopover();
    QWidget* inspector(const MissionRosterModel::Chip& chip);

    Agent agent_;
    AgentStore& store_;
    HubState& state_;
    QScrollArea* scroll_;
    QWidget* strip_;
    QHBoxLayout* row_;
    QList<MissionRosterModel::Chip> chips_;
    QList<MissionClickRow*> chipViews_;
    QWidget* add_ = nullptr;
    bool notes_ = false;
    bool built_ = false;
    Popover* popover_;
    QString popoverKey_;
};
