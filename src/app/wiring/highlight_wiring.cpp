#include "app/wiring/highlight_wiring.h"

#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "gui/highlight/highlighter_setup.h"

namespace wiring {

void highlightStart(StartupServices& s)
{
    s.highlighter = [] { gui::startHighlighter(); };
}

void highlightMenus(MenuContext& ctx) { gui::installHighlighterMenus(ctx.services); }

} // namespace wiring
