#pragma once
// The cards of one board column: the board's visible rows of one list, in board order. A card
// drags as its row number in decimal text; several cards as one number a line.
#include "base/checklist/checklist_item.h"

#include <QAbstractListModel>

class ChecklistModel;

class ChecklistColumnModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { itemRole = Qt::UserRole + 1 };

    ChecklistColumnModel(ChecklistModel& board, QString list, QObject* parent = nullptr);

    const QString& list() const { return list_; }
    bool sync();
    int rowOf(qint64 id) const;
    const ChecklistItem& item(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    ChecklistModel& board_;
    QString list_;
    QList<ChecklistItem> rows_;
};
