#pragma once
// Draws the lines of the sessions sidebar: section headings, the "Pinned answers" row, folder
// headers (lit while a drag hovers over them), the placeholder and the session rows with their
// tile, name, pills, detail line and pin mark.
#include <QHash>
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

    // What a line draws that is read from the history model rather than the line, now: a
    // session's detail ("shop · 3 prompts · 2 hours ago") and pills, whether a folder is lit
    // under a drag. The sidebar repaints a line when this reads otherwise than when it was drawn.
    QString varying(const SessionLine& row) const;
    // Line `row` as last drawn: what `varying` gave then, and how many times it was drawn.
    struct Drawn {
        QString varying;
        int times = 0;
    };
    Drawn drawn(int row) const { return drawn_.value(row); }

private:
    void paintSession(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;
    void paintFolder(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;
    void paintPinnedAnswers(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const;

    HistoryModel& model_;
    const SidebarListModel& rows_;
    mutable QHash<int, Drawn> drawn_;
};
