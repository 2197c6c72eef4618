#include "app/wiring/commands_wiring.h"

#include "base/shell/menu_services.h"
#include "gui/commands/commands_window.h"

namespace wiring {

void commandsMenus(MenuContext& ctx)
{
    ctx.services.commandsToggle = [] { CommandsWindow::toggle(); };
}

} // namespace wiring
