/*
 * Rebuilds the lines from the history model and swaps them in only if they differ. refresh()
 * remakes the tag map along with the lines, so indexOf() matches what row() returns. The views'
 * questions go through row(), which answers null outside the range.
 */
#include "gui/history/turn_list_model.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/turn_list_rows.h"

TurnListModel::TurnListModel(HistoryModel& model, QObject* parent) : QAbstractListModel(parent), model_(model)
{
    refresh();
}

bool TurnListModel::refresh()
{
    QList<TurnListRow> rows = TurnListRows::of(model_);
    if (rows == rows_)
        return false;
    // With the count unchanged, views hear only of changed data and keep their selection; going
    // from 5 lines to 6 resets them. Two empty lists have already returned as equal, so the last
    // index below is valid.
    const bool sameShape = rows.size() == rows_.size();
    if (!sameShape)
        beginResetModel();
    rows_ = std::move(rows);
    byTag_.clear();
    // The first line of a tag wins, as the list's selection does.
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (rows_[i].kind == TurnListRow::Kind::turn)
            byTag_.insert(rows_[i].tag, i);
    if (sameShape)
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
    else
        endResetModel();
    return true;
}

int TurnListModel::indexOf(const std::optional<QString>& tag) const { return tag ? byTag_.value(*tag, -1) : -1; }

int TurnListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant TurnListModel::data(const QModelIndex& index, int role) const
{
    const TurnListRow* r = row(index.row());
    if (!r || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return r->turn ? HistoryRowText::turnPrompt(*r->turn) : r->text;
}

Qt::ItemFlags TurnListModel::flags(const QModelIndex& index) const
{
    const TurnListRow* r = row(index.row());
    if (!r)
        return Qt::NoItemFlags;
    return r->kind == TurnListRow::Kind::turn ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
