#pragma once
// The turn list of the shown session as an item model over its lines (the pinned copies, then
// every turn). Lines are replaced only when they changed.
#include "base/history/turn_list_row.h"

#include <QAbstractListModel>
#include <QList>

class HistoryModel;

class TurnListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TurnListModel(HistoryModel& model, QObject* parent = nullptr);

    bool refresh();
    const TurnListRow* row(int i) const { return i >= 0 && i < rows_.size() ? &rows_[i] : nullptr; }
    // The line tagged `tag`, or -1.
    int indexOf(const std::optional<QString>& tag) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    HistoryModel& model_;
    QList<TurnListRow> rows_;
    QHash<QString, int> byTag_;
};
