#include "app/wiring/commands_wiring.h"

#include "base/commands/commands_model.h"
#include "base/foundation/wired.h"
#include "base/paste/paste_deps.h"
#include "base/shell/menu_services.h"
#include "base/shell/zephle.h"
#include "gui/commands/commands_window.h"

namespace wiring {

void installCommands()
{
    // The menus are read and pressed over the paste route's desktop; the engine lists the rest.
    wired::maker<CommandsModel::Deps>() = [] {
        CommandsModel::Deps d;
        d.bridge = PasteDeps::process();
        d.engine = [] { return Zephle::program(); };
        d.environment = [] { return Zephle::engineEnv(); };
        return d;
    };
}

void commandsMenus(MenuContext& ctx)
{
    ctx.services.commandsToggle = [] { CommandsWindow::toggle(); };
}

} // namespace wiring
