#pragma once
// The sessions sidebar's lines as an item model: session rows drag their id as plain text, and
// a drop on a folder's header, placeholder or session files the dropped sessions there, a drop
// on a group heading takes them out of their folders. The lines are replaced only when they
// changed, so a redraw of the model keeps the list's scroll and selection.
#include "base/history/session_line.h"

#include <QAbstractListModel>
#include <QList>

class HistoryModel;

class SidebarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SidebarListModel(HistoryModel& model, QObject* parent = nullptr);

    // Reads the lines again from the history model; true when they changed.
    bool refresh();
    const QList<SessionLine>& rows() const { return rows_; }
    const SessionLine* row(int i) const { return i >= 0 && i < rows_.size() ? &rows_[i] : nullptr; }
    // The line tagged `tag` (a session id or "pinned-turns"), or -1.
    int indexOf(const std::optional<QString>& tag) const;

    // The session ids a drag carries: one per line of plain text.
    static QStringList dropped(const QMimeData* data);
    // What a drop of `ids` on line `i` does, carried out on the history model.
    bool dropOn(int i, const QStringList& ids);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    HistoryModel& model_;
    QList<SessionLine> rows_;
};
