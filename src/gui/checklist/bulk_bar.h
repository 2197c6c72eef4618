#pragma once
// The strip over the rows while two or more are ticked: how many, then Accept into Now,
// Accept into Detours, Give to (a workspace board with repositories), Drop… and, at the far
// end, Clear. Each action runs one verb per ticked row, one after another.
#include <QWidget>

class ChecklistModel;
class QLabel;
class QHBoxLayout;

class BulkBar : public QWidget {
    Q_OBJECT
public:
    explicit BulkBar(ChecklistModel& board, QWidget* parent = nullptr);

    // The button of an action by its label, for tests.
    QWidget* action(const QString& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ChecklistModel& board_;
    QHBoxLayout* row_;
    QLabel* count_;
    bool giveTo_ = false;
    bool built_ = false;
};
