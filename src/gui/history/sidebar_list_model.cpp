/*
 * Turns the history model's sessions into a flat list of lines kept in `rows_`, and carries drops
 * back to that model. Lookups by index go through `row()`, which gives null outside the list, so
 * an invalid index (row -1) ends as an empty answer. A drag leaves as plain text; `dropped` splits
 * it into ids again and `dropOn` hands them to the history model. A drop does not touch `rows_`
 * itself: the new order shows once `refresh` has read the lines again.
 */
#include "gui/history/sidebar_list_model.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/session_lines.h"

#include <QMimeData>

SidebarListModel::SidebarListModel(HistoryModel& model, QObject* parent) : QAbstractListModel(parent), model_(model)
{
    rows_ = SessionLines::of(model_);
}

bool SidebarListModel::refresh()
{
    QList<SessionLine> rows = SessionLines::of(model_);
    if (rows == rows_)
        return false;
    if (rows.size() == rows_.size()) {
        // Same lines, new contents (a pin, a count): repaint in place, keeping the view's state.
        rows_ = std::move(rows);
        // Two empty lists compared equal above, so there is at least one line here and both
        // indexes are valid.
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return true;
    }
    // Another number of lines needs a full reset, which makes attached views forget their
    // selection and current line. `rows_` may change only between the two calls.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return true;
}

int SidebarListModel::indexOf(const std::optional<QString>& tag) const
{
    // Lines can be without a tag, so searching for an empty one could hit such a line instead of
    // giving -1.
    if (!tag)
        return -1;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].tag() == tag)
            return i;
    return -1;
}

int SidebarListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SidebarListModel::data(const QModelIndex& index, int role) const
{
    const SessionLine* r = row(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r->session ? HistoryRowText::sessionName(*r->session) : r->text;
    return {};
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const
{
    const SessionLine* r = row(index.row());
    if (!r)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // Only a line with a tag can be found again through `indexOf`, and only such a line can be
    // selected.
    if (r->tag())
        f |= Qt::ItemIsSelectable;
    if (r->kind == SessionLine::Kind::session)
        f |= Qt::ItemIsDragEnabled;
    if (r->drop() != SessionLine::Drop::none)
        f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList SidebarListModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* SidebarListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& i : indexes)
        if (const SessionLine* r = row(i.row()); r && r->session)
            ids << r->session->id;
    // With null the view starts no drag at all.
    if (ids.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(ids.join(QLatin1Char('\n')));
    return data;
}

QStringList SidebarListModel::dropped(const QMimeData* data)
{
    if (!data || !data->hasText())
        return {};
    return data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool SidebarListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    // A drop on a line names it in `parent`. A drop between lines or below them has an invalid
    // parent, so its row is -1 and it is refused.
    const SessionLine* r = row(parent.row());
    return r && r->drop() != SessionLine::Drop::none && data && data->hasText();
}

bool SidebarListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent)
{
    return dropOn(parent.row(), dropped(data));
}

bool SidebarListModel::dropOn(int i, const QStringList& ids)
{
    const SessionLine* r = row(i);
    if (!r)
        return false;
    // True says that the line takes drops and the ids were handed on, not that a session changed
    // its place.
    switch (r->drop()) {
    case SessionLine::Drop::intoFolder:
        model_.move(ids, r->folder->id);
        return true;
    case SessionLine::Drop::outOfFolders:
        model_.unfile(ids);
        return true;
    case SessionLine::Drop::none:
        return false;
    }
    return false;
}

// A drop copies nothing and removes nothing: the model files the ids, the source row stays.
Qt::DropActions SidebarListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }
Qt::DropActions SidebarListModel::supportedDragActions() const { return Qt::CopyAction; }
