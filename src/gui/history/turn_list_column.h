#pragma once
// The middle column of the history window: the pinned answers of all sessions, "Pick a
// session", or the shown session's header (title, pin, project, tokens, the Turns and Images
// tabs) over its turn list with the find bar or its picture grid. Keeps no state of its own.
#include "base/history/session_action_hooks.h"

#include <QWidget>

class ElidedLabel;
class FindBar;
class FittedLabel;
class HistoryModel;
class PictureGrid;
class QLabel;
class QListView;
class QListWidget;
class QMenu;
class QStackedWidget;
class QToolButton;
class TurnListModel;

class TurnListColumn : public QWidget {
    Q_OBJECT
public:
    // What the empty column says when there is no session at all.
    static inline const QString noSessionsText = QStringLiteral(
        "No Claude Code sessions yet. Each time you run claude in a terminal, its session shows here.");
    TurnListColumn(HistoryModel& model, SessionActionHooks hooks, QWidget* parent = nullptr);

    void refresh();

    enum class Shows { pinnedAnswers, pickSession, turns, pictures };
    Shows shows() const;

    FindBar* findBar() const { return find_; }
    QListView* turnList() const { return list_; }
    TurnListModel& turnRows() const { return *rows_; }
    PictureGrid* grid() const { return grid_; }
    QListWidget* pinnedList() const { return pinned_; }
    QToolButton* pinButton() const { return pin_; }
    QToolButton* turnsTab() const { return turnsTab_; }
    QToolButton* imagesTab() const { return imagesTab_; }
    QLabel* title() const;
    // The context menu of turn line `row`; the caller owns it.
    QMenu* turnMenu(int row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshSession();
    void refreshPinned();
    void scrollToTurn(bool animated);

    HistoryModel& model_;
    SessionActionHooks hooks_;
    QStackedWidget* pages_;
    QWidget* pinnedPage_;
    QLabel* pick_ = nullptr;
    QWidget* emptyPage_;
    QWidget* sessionPage_;
    QListWidget* pinned_;
    FittedLabel* title_;
    QToolButton* pin_;
    ElidedLabel* project_;
    QWidget* tokens_;
    QLabel* requests_;
    QLabel* out_;
    QLabel* in_;
    QToolButton* turnsTab_;
    QToolButton* imagesTab_;
    QStackedWidget* body_;
    FindBar* find_;
    QListView* list_;
    TurnListModel* rows_;
    PictureGrid* grid_;
    int lastFindIndex_ = -1;
    QString lastFind_;
    bool syncing_ = false;
};
