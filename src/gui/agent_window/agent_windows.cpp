#include "gui/agent_window/agent_windows.h"

#include "base/agent_window/reading_route.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/shell/menu_services.h"
#include "gui/agent_window/hub_window.h"
#include "gui/look/window_fill_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
QPointer<HubWindow>& held()
{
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
    bool created = false;
    if (!held()) {
        auto* w = new HubWindow(AgentStore::shared(), state(), engineOfShared());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(980, 620);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = w->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            w->move(r.topLeft());
        }
        held() = w;
        created = true;
    }
    HubWindow* w = held();
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    if (created && w->windowHandle() && !WindowFillView::isFilled(w->windowHandle()))
        QTimer::singleShot(0, w, [w] {
            if (w->windowHandle())
                WindowFillView::toggle(w->windowHandle());
        });
}

void toggle(const Agent& agent)
{
    HubWindow* w = held();
    const bool appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (w
        && HubRules::toggleCloses(w->isVisible() && !w->isMinimized(), w->isActiveWindow(), appActive,
                                  state().showing(agent))) {
        w->close();
        return;
    }
    state().select(agent);
    show();
}

void installMenuSeams(MenuServices& services)
{
    services.agents.select = [](const QString& name) {
        if (const auto agent = AgentStore::shared().agentNamed(name))
            state().select(*agent);
    };
    services.agents.show = [] { show(); };
}

void attachStore(AgentStore& store)
{
    store.setAgentShower([](const Agent& agent) {
        state().select(agent);
        show();
    });
}

} // namespace AgentWindows
