#pragma once
// The history window's content: the sessions sidebar, the turn list column and the turn detail
// side by side in a splitter, under a bar with the sessions toggle at its leading end and the
// fill-the-screen button at its trailing end. Every column redraws from the one model whenever
// it changes.
#include "base/history/session_action_hooks.h"
#include "gui/history/name_prompt.h"
#include "gui/history/turn_detail_view.h"

#include <QWidget>

class FillButton;
class HistoryModel;
class QScrollArea;
class QSplitter;
class SessionsSidebar;
class SessionsToggle;
class TurnListColumn;

class HistoryView : public QWidget {
    Q_OBJECT
public:
    struct Env {
        NamePrompt::Ask ask = NamePrompt::ask;
        SessionActionHooks hooks;
        TurnDetailView::Env detail;
        // The app's own (the real prompt, the session actions, the paste route, the general
        // pasteboard), as src/app/wiring/history_wiring.cpp makes them.
        static Env app();
    };
    HistoryView(HistoryModel& model, Env env, QWidget* parent = nullptr);

    void refresh();

    SessionsSidebar* sidebar() const { return sidebar_; }
    TurnListColumn* middle() const { return middle_; }
    TurnDetailView* detail() const { return detail_; }
    SessionsToggle* toggle() const { return toggle_; }
    QSplitter* splitter() const { return split_; }

    static constexpr QSize defaultSize{1080, 680};
    static constexpr QSize minimum{900, 500};

private:
    HistoryModel& model_;
    SessionsToggle* toggle_;
    FillButton* fill_;
    QSplitter* split_;
    QWidget* sidebarColumn_;
    SessionsSidebar* sidebar_;
    TurnListColumn* middle_;
    QScrollArea* detailScroll_;
    TurnDetailView* detail_;
    bool refreshQueued_ = false;
};
