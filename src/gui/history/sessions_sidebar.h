#pragma once
// The first column of the history window: the search field, the list of pinned sessions, the
// user's folders and the groups, and under it the strip about other accounts and the bar with
// the filter menu and the new-folder button. Keeps no state: it shows the model and every
// control calls the model.
#include "base/history/session_action_hooks.h"
#include "gui/history/name_prompt.h"

#include <QWidget>

class HistoryModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QToolButton;
class SidebarListModel;
class SidebarListView;

class SidebarDelegate;

class SessionsSidebar : public QWidget {
    Q_OBJECT
public:
    SessionsSidebar(HistoryModel& model, NamePrompt::Ask ask, SessionActionHooks hooks, QWidget* parent = nullptr);

    void refresh();

    QLineEdit* searchField() const { return search_; }
    QListView* list() const;
    SidebarDelegate& delegate() const { return *delegate_; }
    SidebarListModel& rows() const { return *rows_; }
    QToolButton* filterButton() const { return filter_; }
    QToolButton* newFolderButton() const { return newFolder_; }
    QWidget* otherAccountStrip() const { return strip_; }
    // The context menu of line `row`, or null for a line without one. The caller owns it.
    QMenu* contextMenu(int row);
    // The filter menu as it stands now; the caller owns it.
    QMenu* filterMenu();

    // "New Folder": asks for a name and makes the folder; gives its id.
    std::optional<QString> askNewFolder();

private:
    void selectionMoved();
    // Repaints the lines in view that would now draw otherwise ("2 hours ago" after "1 hour
    // ago", a folder lit under a drag); the rest keep what they drew. The lines' own changes
    // repaint through the item model.
    void repaintChangedLines();

    HistoryModel& model_;
    NamePrompt::Ask ask_;
    SessionActionHooks hooks_;
    QLineEdit* search_;
    SidebarListModel* rows_;
    SidebarListView* list_;
    SidebarDelegate* delegate_;
    QWidget* strip_;
    QLabel* stripText_;
    QToolButton* filter_;
    QToolButton* newFolder_;
    bool syncing_ = false;
};
