/*
 * Serves a copy of the board's ordered rows to Qt views. sync() replaces that copy inside a model
 * reset and drops what was derived from the old one; data() then works out a row's texts on the
 * first request and keeps them in a hash keyed by row number. Both hashes rely on row numbers, so
 * rows_ may change only together with them, as sync() does it.
 */
#include "gui/checklist/checklist_table_model.h"

#include "base/checklist/checklist_model.h"

ChecklistTableModel::ChecklistTableModel(ChecklistModel& board, QObject* parent)
    : QAbstractTableModel(parent), board_(board)
{
    sync();
}

bool ChecklistTableModel::sync()
{
    // The board's list is shared until it changes, so an unchanged board compares at once.
    if (rows_ == board_.ordered())
        return false;
    // Rows and hashes change between the two reset calls, so a view told of the reset cannot pair
    // a new row with texts cached under an old row number.
    beginResetModel();
    rows_ = board_.ordered();
    // A line's texts are worked out when it is drawn: only the lines on screen pay for them.
    cells_.clear();
    rowOf_.clear();
    rowOf_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        rowOf_.insert(rows_.at(i).id, i);
    endResetModel();
    return true;
}

int ChecklistTableModel::rowOf(qint64 id) const { return rowOf_.value(id, -1); }

// Needs a row within rows_. The reference points into the hash, so use it before another row's
// cells are inserted; the nested data() call for tooltips asks for the same row, which is already
// cached.
const ChecklistTableModel::Cells& ChecklistTableModel::cells(int row) const
{
    auto it = cells_.find(row);
    if (it == cells_.end())
        it = cells_.insert(row, {ChecklistTexts::tableCells(rows_.at(row)), ChecklistTexts::stateTag(rows_.at(row))});
    return *it;
}

// A valid parent is a cell, and cells have no children: answering 0 keeps this a flat table.
int ChecklistTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ChecklistTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

QVariant ChecklistTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Cells& c = cells(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case number:
            return c.text.id;
        case repo:
            return c.text.repo;
        case title:
            return c.text.title;
        case description:
            return c.text.description;
        case state:
            return c.tag.text;
        case estimate:
            return c.text.estimate;
        case took:
            return c.text.took;
        case proof:
            return c.text.proof;
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == title || index.column() == description || index.column() == proof)
            return data(index, Qt::DisplayRole);
        return {};
    case toneRole:
        return index.column() == state ? QVariant(int(c.tag.tone)) : QVariant();
    case struckRole:
        return index.column() == title && c.text.struck;
    case secondaryRole:
        return index.column() == number || index.column() == repo || index.column() == description
               || index.column() == proof;
    case idRole:
        return rows_.at(index.row()).id;
    default:
        return {};
    }
}

QVariant ChecklistTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Kept in the order of Column. `columns` follows proof (7), so it is 8, the length of this
    // array.
    static const char* const titles[columns]
        = {"#", "Repo", "Title", "Description", "State", "Estimate", "Took", "Proof / why"};
    return section >= 0 && section < columns ? QString::fromLatin1(titles[section]) : QVariant();
}
