/*
 * Keeps a private copy of one list's rows, which the Qt model calls read by row index. The
 * constructor fills it, and sync() must be called again to pick up later changes of the board,
 * since nothing here listens for them.
 */
#include "gui/checklist/checklist_column_model.h"

#include "base/checklist/checklist_model.h"

#include <QMimeData>

ChecklistColumnModel::ChecklistColumnModel(ChecklistModel& board, QString list, QObject* parent)
    : QAbstractListModel(parent), board_(board), list_(std::move(list))
{
    sync();
}

// Returns true only if the rows differed. Equal rows skip the reset, which would make attached
// views drop their selection and current index.
bool ChecklistColumnModel::sync()
{
    QList<ChecklistItem> rows;
    for (const ChecklistItem& i : board_.ordered())
        if (i.list == list_)
            rows << i;
    if (rows == rows_)
        return false;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return true;
}

int ChecklistColumnModel::rowOf(qint64 id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).id == id)
            return i;
    return -1;
}

int ChecklistColumnModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ChecklistColumnModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ChecklistItem& i = rows_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return i.text;
    // Gives the row's position in this column, not its id: the second card gives 1, whatever its
    // number is.
    if (role == itemRole)
        return QVariant::fromValue(index.row());
    return {};
}

Qt::ItemFlags ChecklistColumnModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space around the cards. Cards themselves carry no drop
    // flag, so a drop is never aimed at one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ChecklistColumnModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* ChecklistColumnModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && i.row() < rows_.size())
            ids << QString::number(rows_.at(i.row()).id);
    auto* mime = new QMimeData;
    mime->setText(ids.join(u'\n'));
    return mime;
}

Qt::DropActions ChecklistColumnModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }
