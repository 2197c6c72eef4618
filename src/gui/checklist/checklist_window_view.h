#pragma once
// A checklist window's content: the header (the mode switch, the idea field and Add), the
// repository picker on a workspace board with the counts line, the bulk bar while two or more
// rows are ticked, then either the rows (table or board) with the detail pane beside them, or
// the window's own practice run. The view mode and the practice run belong to the view and
// live as long as it does.
#include <QWidget>

class ChecklistBoard;
class ChecklistDetail;
class ChecklistModel;
class ChecklistTable;
class ChecklistView;
class BulkBar;
class WorkflowMock;
class WorkflowView;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace foundation {
class Scheduler;
}
namespace platform {
class Defaults;
}

class ChecklistWindowView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        platform::Defaults* defaults = nullptr;     // the application's settings when none
        foundation::Scheduler* scheduler = nullptr; // the GUI thread's when none
    };

    ChecklistWindowView(ChecklistModel& board, Deps deps, QWidget* parent = nullptr);
    ~ChecklistWindowView() override;

    ChecklistModel& board() const { return board_; }
    ChecklistView& view() const { return *view_; }
    WorkflowMock& flow() const { return *flow_; }

    QAbstractButton* segment(const QString& mode) const;
    QLineEdit* ideaField() const { return idea_; }
    QPushButton* addButton() const { return add_; }
    QComboBox* repoPicker() const { return picker_; }
    QLabel* counts() const { return counts_; }
    BulkBar* bulkBar() const { return bulk_; }
    ChecklistTable* table() const { return table_; }
    ChecklistBoard* boardView() const { return cards_; }
    ChecklistDetail* detail() const { return detail_; }
    WorkflowView* workflow() const { return workflow_; }
    QSplitter* split() const { return split_; }

private:
    void follow();
    void followMode();
    void fillPicker();

    ChecklistModel& board_;
    ChecklistView* view_;
    WorkflowMock* flow_;
    QList<QAbstractButton*> segments_;
    QLineEdit* idea_;
    QPushButton* add_;
    QWidget* pickerBox_;
    QComboBox* picker_;
    QLabel* counts_;
    BulkBar* bulk_;
    QStackedWidget* main_;
    QSplitter* split_;
    QStackedWidget* rows_;
    ChecklistTable* table_;
    ChecklistBoard* cards_;
    ChecklistDetail* detail_;
    WorkflowView* workflow_;
    QStringList pickerRepos_;
    bool pickerBuilt_ = false;
};
