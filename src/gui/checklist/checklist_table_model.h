#pragma once
// The table's lines over a board: its visible rows in list order, one column per fact, with
// the texts the board's rules give (ChecklistTexts). It takes the rows again only when they
// changed, so typing in the idea field or ticking a line costs the table nothing.
#include "base/checklist/checklist_item.h"
#include "base/checklist/checklist_texts.h"

#include <QAbstractTableModel>
#include <QList>

class ChecklistModel;

class ChecklistTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { number, repo, title, description, state, estimate, took, proof, columns };
    enum Role { toneRole = Qt::UserRole + 1, struckRole, secondaryRole, idRole };

    explicit ChecklistTableModel(ChecklistModel& board, QObject* parent = nullptr);

    // Takes the board's rows when they are not the ones it holds; true when it did.
    bool sync();
    qint64 idAt(int row) const { return rows_.at(row).id; }
    int rowOf(qint64 id) const;
    const ChecklistItem& item(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Cells {
        ChecklistTexts::TableCells text;
        ChecklistTexts::Tag tag;
    };
    const Cells& cells(int row) const;

    ChecklistModel& board_;
    QList<ChecklistItem> rows_;
    mutable QHash<int, Cells> cells_; // the lines drawn so far
    QHash<qint64, int> rowOf_;
};
