#pragma once
// The board: the visible rows as cards in side-by-side columns (Now, Detours, Backlog, Done),
// sharing the width equally. A click picks a card, a drag onto a column moves the row there
// through the board's drop rule, a secondary click opens the row's actions.
#include <QList>
#include <QWidget>
#include <utility>

class ChecklistModel;
class ChecklistColumn;

class ChecklistBoard : public QWidget {
    Q_OBJECT
public:
    using Columns = QList<std::pair<QString, QString>>; // list key, title
    static const Columns& standard();

    ChecklistBoard(ChecklistModel& board, const Columns& columns, QWidget* parent = nullptr);

    ChecklistColumn* column(const QString& list) const;
    const QList<ChecklistColumn*>& columns() const { return columns_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    ChecklistModel& board_;
    QList<ChecklistColumn*> columns_;
};
