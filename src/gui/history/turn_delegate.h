#pragma once
// Draws a turn row: the prompt on at most two lines with the pin mark at the end of the first,
// and the detail line (time, pictures, tool calls, output tokens) under it; and the headings.
#include "gui/history/prompt_lines.h"

#include <QStyledItemDelegate>

class TurnListModel;
struct TurnListRow;

class TurnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TurnDelegate(const TurnListModel& rows, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TurnListModel& rows_;
    mutable PromptLines lines_;
};
