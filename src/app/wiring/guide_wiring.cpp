#include "app/wiring/guide_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/guide/checks/check_run.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/wired.h"
#include "base/shell/zephle.h"
#include "gui/guide/guide_host.h"

#include <QDateTime>
#include <QThread>

namespace wiring {

void installGuide()
{
    // The checks' runs wait in place for the engine of Zephle's data home.
    wired::maker<Guide::CheckRun::Deps>() = [] {
        Guide::CheckRun::Deps d;
        d.engine.engine = [] { return Zephle::program(); };
        d.engine.environment = [] { return Zephle::engineEnv(); };
        d.home = Zephle::home();
        d.sleep = [](qint64 ms) { QThread::msleep(ms); };
        d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
        return d;
    };
}

void guideStart(StartupServices& s)
{
    // The guide's watch of the app in front before ours, for the life of the process.
    s.guideWatcher = [] { GuideHost::shared(); };
}

void guideMenus(MenuContext& ctx)
{
    ctx.services.guideStart = [] { GuideHost::shared().open(); };
    DockOwners::shared().setGuide([] { GuideHost::shared().open(); });
}

} // namespace wiring
