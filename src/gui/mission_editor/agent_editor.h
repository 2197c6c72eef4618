#pragma once
// The agent editor sheet: one agent of a mission, its name, what it reads as a list of typed
// source rows, its model and its effort. It edits a copy and hands the finished agent back
// through `done` (none asks to remove it); it saves nothing itself. `done` may refuse the agent
// with a reason, which the sheet shows while it stays open. Cancel and Escape close it without a
// word to `done`.
#include "base/mission_editor/agent_edit_target.h"
#include "base/mission_editor/agent_editor_model.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class AgentEditor : public QDialog {
    Q_OBJECT
public:
    // None: taken, the sheet closes; a text: refused for that reason.
    using Done = std::function<std::optional<QString>(const std::optional<MissionDraft::Satellite>&)>;

    AgentEditor(const AgentEditTarget& target, bool isTeam, Done done, QWidget* parent = nullptr);

    const AgentEditorModel& model() const { return model_; }
    const AgentEditTarget& target() const { return target_; }

    QLineEdit* nameField() const { return name_; }
    QLabel* emptyNote() const { return empty_; }
    // The source rows as shown, in order ("sourceRow" widgets with a "kind" button, a "value"
    // field or a "mine" label, and a "remove" button).
    QList<QWidget*> sourceRows() const;
    QToolButton* addSource() const { return add_; }
    QComboBox* modelPicker() const { return modelPicker_; }
    QComboBox* effortPicker() const { return effortPicker_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    // Why the last answer was refused; hidden until one is.
    QLabel* problemNote() const { return problem_; }

private:
    bool adding() const { return !target_.index.has_value(); }
    void rebuildRows();
    void refresh();
    void finish(const std::optional<MissionDraft::Satellite>& sat);

    AgentEditTarget target_;
    bool isTeam_;
    Done done_;
    AgentEditorModel model_;
    bool answered_ = false;
    QLineEdit* name_ = nullptr;
    QLabel* empty_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    QToolButton* add_;
    QComboBox* modelPicker_;
    QComboBox* effortPicker_;
    QPushButton* remove_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    QLabel* problem_;
};
