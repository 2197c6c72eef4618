#pragma once
// The board's rows as a table: one line per visible row in list order, its selection the
// board's ticked rows both ways, a secondary click opening the row's actions, Delete asking to
// drop the selected rows. Lines are drawn by a delegate from the table model's texts, so 2000
// rows cost only the lines on screen.
#include <QTableView>

class ChecklistModel;
class ChecklistTableModel;

class ChecklistTable : public QTableView {
    Q_OBJECT
public:
    explicit ChecklistTable(ChecklistModel& board, QWidget* parent = nullptr);

    ChecklistTableModel* lines() const { return lines_; }
    // The line of a row, for tests that click it; -1 when it is not shown.
    int lineOf(qint64 id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void takeSelection();
    void menuAt(const QPoint& pos);

    ChecklistModel& board_;
    ChecklistTableModel* lines_;
    bool syncing_ = false;
};
