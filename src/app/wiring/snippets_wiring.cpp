#include "app/wiring/snippets_wiring.h"

#include "base/commands/commands_model.h"
#include "base/paste/paster.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/snippets/lens_pasting.h"
#include "base/snippets/lens_store.h"
#include "gui/snippets/expander_setup.h"

namespace wiring {

void snippetsStart(StartupServices& s)
{
    s.seedSnippets = [] { LensStore::locate().seedDefaults(); };
    s.expander = [] { gui::startExpander(); };
}

void snippetsMenus(MenuContext& ctx)
{
    gui::installSnippetMenus(ctx.services);
    // The snippet library opens a new Claude window through the Claude app's own menu item.
    LensPasting& lenses = LensPasting::installed();
    lenses.pressMenuItem = [](const QString& title) { return CommandsModel::run(title); };
    lenses.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
}

} // namespace wiring
