#pragma once
// The agents window's reading pane: the page of the current selection, routed by ReadingRoute.
// A page is built afresh only when the route leads somewhere else (another mission builds a new
// mission page); otherwise the page shown is updated in place. Pages whose views are not in this
// build show a plain note saying what belongs there.
#include "base/agent_window/reading_route.h"
#include "base/agents/agent_store.h"
#include "gui/shell/page_view.h"

#include <QWidget>

class AgentStore;
class MissionChatView;
class MissionHeaderView;
class RunListView;
class QSplitter;
class QVBoxLayout;

// The page frame of one mission: header, divider, the run list with the side chat beside it
// while open (made the first time it opens), and the archived banner with its "Unarchive" button.
class MissionFrame : public PageView {
    Q_OBJECT
public:
    MissionFrame(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The least widths of the reports (a report card's) and of the side chat beside them; the
    // agents window's least width makes room for both.
    static constexpr int runsLeastWidth = 290;
    static constexpr int chatLeastWidth = 270;
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
    void refresh();
    const QString& name() const { return agent_.name; }
    MissionHeaderView* header() const { return header_; }
    RunListView* runs() const { return runs_; }
    QWidget* banner() const { return banner_; }
    // The side chat; null until it is first opened.
    MissionChatView* sideChat() const { return chat_; }

private:
    // Shows or hides the side chat as the window's state says, making it the first time.
    void syncChat(bool refresh);

    Agent agent_;
    MissionHeaderView* header_;
    RunListView* runs_;
    QSplitter* split_;
    QWidget* banner_;
    MissionChatView* chat_ = nullptr;
};

// The shelf of deleted missions, "Recently deleted".
class ShelfPane : public PageView {
    Q_OBJECT
public:
    explicit ShelfPane(const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;
    void refresh();
    const QList<AgentStore::Shelved>& shown() const { return shown_; }

private:
    AgentStore& store_;
    QVBoxLayout* rows_;
    QList<AgentStore::Shelved> shown_;
    bool built_ = false;
};

class ReadingPane : public QWidget {
    Q_OBJECT
public:
    explicit ReadingPane(const PageContext& context, QWidget* parent = nullptr);
    // Routes the current selection; rebuilds the page only when the route changed.
    void refresh(const ReadingInput& input);
    const ReadingPage& page() const { return page_; }
    PageView* content() const { return content_; }

private:
    // The frame kept for `mission`, taken out of the kept ones; null when none is kept.
    MissionFrame* takeKept(const QString& mission);
    PageContext context_;
    QVBoxLayout* layout_;
    PageView* content_ = nullptr;
    ReadingPage page_;
    bool built_ = false;
    // The frames of the missions shown last, newest first, hidden: turning back to one is a
    // refresh of what changed instead of a new frame with a card per report to lay out.
    QList<MissionFrame*> kept_;
};
