#pragma once
// What every page of the agents window's reading pane is given, and the page base: a page is
// built when the route leads to it and updated in place (refresh) while the route stays.
#include "base/agent_window/reading_route.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class AgentStore;
class HubState;

struct PageContext {
    AgentStore& store;
    HubState& state;
    std::function<QString()> persona;   // the assistant's shown name
    std::function<QDateTime()> now;     // the clock the page's dates are relative to
};

class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(const PageContext& context, QWidget* parent = nullptr) : QWidget(parent), context_(context) {}
    // The store or the window state published; the route is unchanged.
    virtual void refresh(const ReadingPage& page, const ReadingInput& input) { Q_UNUSED(page) Q_UNUSED(input) }
protected:
    PageContext context_;
};

// A page of a later build: its name in a heading and what will be there.
QWidget* placeholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);
// Secondary-coloured wrapped text, the pages' common note style.
class QLabel;
QLabel* secondaryLabel(const QString& text, QWidget* parent);
