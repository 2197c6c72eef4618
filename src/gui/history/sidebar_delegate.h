#pragma once
// Draws the lines of the sessions sidebar: section headings, the "Pinned answers" row, folder
// headers (lit while a drag hovers over them), the placeholder and the session rows with their
// tile, name, pills, detail line and pin mark.
#include <QStyledItemDelegate>

class HistoryModel;
class SidebarListModel;
struct SessionLine;

class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SidebarDelegate(HistoryModel& model, const SidebarListModel& rows, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a session row's tile stands in the row's rectangle.
    static QRect tileRect(const QRect& row);
    // The help text of the tile of a session the Claude app does not know; empty otherwise.
    static QString tileHelp(const SessionLine& row);

private:
    void paintSession(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;
    void paintFolder(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;
    void paintPinnedAnswers(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;

    HistoryModel& model_;
    const SidebarListModel& rows_;
};
