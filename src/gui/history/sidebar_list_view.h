#pragma once
// The sessions list of the sidebar: a click on a folder's header folds or opens it, a drag over
// a folder's header lights it (the model's drop target), and the tile of a session the Claude
// app does not know explains itself.
#include <QListView>

class HistoryModel;
class SidebarListModel;

class SidebarListView : public QListView {
    Q_OBJECT
public:
    SidebarListView(HistoryModel& model, SidebarListModel& rows, QWidget* parent = nullptr);

    // Folds the folder of line `row` when open, opens it when folded.
    void toggleFold(int row);
    // The drag over line `row` (-1: none): lights the folder header under it and lets go of a
    // light that this view gave.
    void hover(int row);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    HistoryModel& model_;
    SidebarListModel& rows_;
};
