#pragma once
// The mission page's run list: its runs grouped by team batch, each result a report card, with live progress while a batch works.
#include "base/agent_window/run_groups.h"
#include "base/agents/agent.h"
#include "gui/shell/page_view.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class RunListView : public QWidget {
    Q_OBJECT
public:
    // `later`: lists nothing until the first refresh, so that a scroll area it is put in first
    // sizes it empty and its cards are laid out once, at the area's width.
    enum class Listing { now, later };
    RunListView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr,
                Listing listing = Listing::now);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);

    // The entries' ids in display order (batch ids in a team list, run ids in a solo one).
    QStringList order() const;
    // The widget of an entry: an InFlightView or a ReportView; null when not listed.
    QWidget* entry(const QString& id) const;
    QWidget* emptyState() const { return empty_; }
    QLabel* emptyText() const { return emptyText_; }
    // How many of the newest entries are built; more are built as the list scrolls down.
    int built() const { return limit_; }
    void buildMore();

private:
    struct Slot {
        RunGroups::Entry::Kind kind;
        QWidget* widget;
        bool newest = false; // a report card's place: the newest report is open unless toggled
    };
    void place(const RunGroups::Entry& entry, bool team);
    void watchScrolling();

    Agent agent_;
    PageContext context_;
    QVBoxLayout* list_;
    QWidget* empty_;
    QLabel* emptyText_;
    QHash<QString, Slot> slots_;
    QStringList order_;
    int limit_;
    bool scrollWatched_ = false;
};
