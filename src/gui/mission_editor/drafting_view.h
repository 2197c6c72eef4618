#pragma once
// The mission form's goal section, "What's the goal?": one sentence in, a filled-in draft out.
// "Draft it" hands the goal to the engine's draft-mission through the engine work; the answer
// replaces the window's draft, and a failure shows in red under the row. The engine work stops a
// draft that takes longer than five minutes, so the button always comes back.
#include "gui/mission_editor/form_section.h"

class AgentEngine;
class HubState;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class DraftingView : public FormSection {
    Q_OBJECT
public:
    DraftingView(HubState& state, AgentEngine& engine, QWidget* parent = nullptr);
    void refresh();

    // Starts a draft of the window's goal, unless it is blank or a draft is under way. The
    // outcome lands in the window state (draft, drafting, draftError), also when this view is
    // gone by then.
    static void draftFromGoal(HubState& state, AgentEngine& engine);

    QPlainTextEdit* goalField() const { return goal_; }
    QPushButton* draftButton() const { return button_; }
    QWidget* spinner() const { return spinner_; }
    QLabel* errorLabel() const { return error_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HubState& state_;
    AgentEngine& engine_;
    QPlainTextEdit* goal_;
    QPushButton* button_;
    QWidget* spinner_;
    QLabel* error_;
};
