#include "app/wiring/enhance_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/shell/menu_services.h"
#include "gui/enhance/enhance_window.h"

namespace wiring {

void enhanceMenus(MenuContext& ctx)
{
    ctx.services.enhanceOpen = [] { EnhanceWindow::open(); };
    DockOwners::shared().setEnhance([] { EnhanceWindow::open(); });
}

} // namespace wiring
