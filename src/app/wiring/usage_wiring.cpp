#include "app/wiring/usage_wiring.h"

#include "base/shell/menu_services.h"
#include "gui/usage/usage_window.h"

namespace wiring {

void usageMenus(MenuContext& ctx)
{
    ctx.services.usageToggle = [] { UsageWindow::toggle(); };
}

} // namespace wiring
