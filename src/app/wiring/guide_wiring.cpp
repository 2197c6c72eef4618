#include "app/wiring/guide_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "gui/guide/guide_host.h"

namespace wiring {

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
