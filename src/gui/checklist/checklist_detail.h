#pragma once
// The detail pane beside the rows: everything the checklist keeps about the picked row (its
// number, words and description, its state and times, estimate and time taken, proof or
// reason, earlier wordings and notes) with the row's action menu; or, with nothing picked, how
// the board works. Built again only when what it shows changed.
#include "base/checklist/checklist_item.h"

#include <QWidget>
#include <optional>

class ChecklistModel;
class QToolButton;
class QVBoxLayout;

class ChecklistDetail : public QWidget {
    Q_OBJECT
public:
    explicit ChecklistDetail(ChecklistModel& board, QWidget* parent = nullptr);

    // The action menu's button, none while nothing is picked.
    QToolButton* actions() const { return actions_; }

private:
    void follow();
    void rebuild();
    void explain();
    void showRow(const ChecklistItem& item);

    ChecklistModel& board_;
    QVBoxLayout* col_;
    QToolButton* actions_ = nullptr;
    // What is drawn now, to skip building it again.
    std::optional<ChecklistItem> shown_;
    QString name_;
    bool workspace_ = false;
    bool built_ = false;
};
