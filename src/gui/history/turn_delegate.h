#pragma once
// Draws a turn row: the prompt on at most two lines with the pin mark at the end of the first,
// and the detail line (time, pictures, tool calls, output tokens) under it; and the headings.
#include <QStyledItemDelegate>

class TurnListModel;
struct TurnListRow;

class TurnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TurnDelegate(const TurnListModel& rows, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The prompt as drawn in `width`: two lines at most, the second cut with an ellipsis.
    static QStringList promptLines(const QString& prompt, const QFont& font, int width);

private:
    const TurnListModel& rows_;
};
