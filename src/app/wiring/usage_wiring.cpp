/*
 * Supplies what the usage models are made with and puts the usage window's toggle among the menus'
 * services. installUsage() stores a maker only, so nothing is read until those Deps are asked for.
 */
#include "app/wiring/usage_wiring.h"

#include "base/agents/claude_locator.h"
#include "base/foundation/wired.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/zephle.h"
#include "base/usage/usage_deps.h"
#include "gui/usage/usage_window.h"
#include "platform/desktop.h"

namespace wiring {

void installUsage()
{
    // Both models read through Zephle's engine and data home, in the installed desktop's settings.
    wired::maker<UsageDeps>() = [] {
        UsageDeps d;
        // Given as functions, so the program, its environment and the data files are looked up at
        // each call.
        d.engine = [] { return Zephle::program(); };
        d.environment = [] { return Zephle::engineEnv(); };
        d.dataFile = [](const QString& name) { return Zephle::read(name); };
        d.defaults = &platform::Desktop::current().standardDefaults();
        d.log = [](const QString& line) { Log::line(line); };
        d.claudeFound = [] { return ClaudeLocator::find().has_value(); };
        return d;
    };
}

void usageMenus(MenuContext& ctx)
{
    ctx.services.usageToggle = [] { UsageWindow::toggle(); };
}

} // namespace wiring
