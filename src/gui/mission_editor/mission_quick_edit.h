#pragma once
// The quick edit of a mission: title, goal, end condition, schedule and the "Active" switch,
// saved when the popover closes, however it closes. The mission page shows it in a popover
// while the window state's quickEdit holds the mission's name.
#include "base/agents/agent.h"
#include "base/mission_editor/quick_edit_model.h"

#include <QWidget>

class AgentStore;
class HubState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScheduleControls;

class MissionQuickEdit : public QWidget {
    Q_OBJECT
public:
    MissionQuickEdit(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent = nullptr);
    ~MissionQuickEdit() override;
    // Saves what changed; runs once, when the content goes away.
    void commit();
    // "More options…": closes the quick edit, saving it, and opens the full form on the mission
    // as just saved.
    void moreOptions();

    const QuickEditModel& model() const { return model_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* briefField() const { return brief_; }
    QLineEdit* untilField() const { return until_; }
    QWidget* untilRow() const { return untilRow_; }
    QLabel* titleNote() const { return titleNote_; }
    QCheckBox* activeSwitch() const { return active_; }
    QLabel* activeNote() const { return activeNote_; }
    ScheduleControls* schedule() const { return schedule_; }
    QPushButton* moreButton() const { return more_; }

private:
    QString doneMarker() const;
    void refresh();

    Agent agent_;
    AgentStore& store_;
    HubState& state_;
    bool committed_ = false;
    QuickEditModel model_;
    QLineEdit* title_;
    QPlainTextEdit* brief_;
    QWidget* untilRow_;
    QLineEdit* until_;
    QLabel* titleNote_;
    QCheckBox* active_;
    QLabel* activeNote_;
    ScheduleControls* schedule_;
    QPushButton* more_;
};
