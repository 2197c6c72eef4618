#pragma once
// The agents window's reading pane: the page of the current selection, routed by ReadingRoute.
// A page is built afresh only when the route leads somewhere else (another mission builds a new
// mission page); otherwise the page shown is updated in place. Pages whose views are not in this
// build show a plain note saying what belongs there.
#include "base/agent_window/reading_route.h"
#include "base/agents/agent_store.h"

#include <QWidget>

class AgentStore;
class QLabel;
class QVBoxLayout;

// The page frame of one mission: header, divider, the run list with the side chat beside it
// while open, and the archived banner with its "Unarchive" button.
class MissionFrame : public QWidget {
    Q_OBJECT
public:
    MissionFrame(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent = nullptr);
    void refresh();
    const QString& name() const { return agent_.name; }
    QWidget* banner() const { return banner_; }
    QWidget* sideChat() const { return chat_; }
private:
    Agent agent_;
    AgentStore& store_;
    HubState& state_;
    QLabel* title_;
    QWidget* banner_;
    QWidget* chat_;
};

// The shelf of deleted missions, "Recently deleted".
class ShelfPane : public QWidget {
    Q_OBJECT
public:
    explicit ShelfPane(AgentStore& store, QWidget* parent = nullptr);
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
    ReadingPane(AgentStore& store, HubState& state, QWidget* parent = nullptr);
    // Routes the current selection; rebuilds the page only when the route changed.
    void refresh(const ReadingInput& input);
    const ReadingPage& page() const { return page_; }
    QWidget* content() const { return content_; }
private:
    AgentStore& store_;
    HubState& state_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    ReadingPage page_;
    bool built_ = false;
};

// A page of a later build: its name in a heading and what will be there.
QWidget* placeholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);
