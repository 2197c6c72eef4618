#pragma once
// The page base of the agents window's reading pane: a page is built when the route leads to it
// and updated in place (refresh) while the route stays.
#include "base/agent_window/reading_route.h"
#include "gui/shell/page_context.h"

#include <QWidget>

class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(const PageContext& context, QWidget* parent = nullptr) : QWidget(parent), context_(context) {}
    // The store or the window state published; the route is unchanged.
    virtual void refresh(const ReadingPage& page, const ReadingInput& input)
    {
        Q_UNUSED(page)
        Q_UNUSED(input)
    }

protected:
    PageContext context_;
};

// A page of a later build: its name in a heading and what will be there.
QWidget* placeholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);
// Secondary-coloured wrapped text, the pages' common note style.
class QLabel;
QLabel* secondaryLabel(const QString& text, QWidget* parent);
