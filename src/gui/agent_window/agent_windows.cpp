/*
 * Keeps one HubWindow for the process and brings it forward on request. An agent is shown by
 * selecting it in the shared state and then calling show(), which builds the window when there is
 * none and otherwise reuses it; the window follows the state by itself.
 */
#include "gui/agent_window/agent_windows.h"

#include "base/agent_window/reading_route.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "gui/agent_window/hub_window.h"
#include "gui/look/window_fill_view.h"
#include "gui/shell/kept_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {
QPointer<HubWindow>& held()
{
    // The pointer turns null if the window is destroyed, so the next show() builds a new one.
    static QPointer<HubWindow> w;
    return w;
}

HubWindow::Env engineOfShared()
{
    HubWindow::Env env;
    env.engine = &AgentEngine::shared();
    return env;
}
} // namespace

namespace AgentWindows {

HubWindow* window() { return held().data(); }

void show()
{
    if (!held()) {
        auto* w = new HubWindow(AgentStore::shared(), state(), engineOfShared());
        // close() then only hides the window, and held() stays valid for the next show().
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // It opens filled beside the dock, once its frame is known: filled before, the frame
        // the window system adds would stand off the screen.
        KeptWindow::place(w, QSize(980, 620), [](QWidget* shown) {
            if (shown->windowHandle() && !WindowFillView::isFilled(shown->windowHandle()))
                WindowFillView::toggle(shown->windowHandle());
        });
        held() = w;
    }
    HubWindow* w = held();
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

void toggle(const Agent& agent)
{
    HubWindow* w = held();
    const bool appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Qt reports a minimized window as visible, so that case is taken out before the rule is
    // asked.
    if (w
        && HubRules::toggleCloses(w->isVisible() && !w->isMinimized(), w->isActiveWindow(), appActive,
                                  state().showing(agent))) {
        w->close();
        return;
    }
    state().select(agent);
    show();
}

void attachStore(AgentStore& store)
{
    store.setAgentShower([](const Agent& agent) {
        state().select(agent);
        show();
    });
}

} // namespace AgentWindows
