#include "app/wiring/snippets_wiring.h"

#include "base/commands/commands_model.h"
#include "base/dock/dock_owners.h"
#include "base/paste/paster.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_pasting.h"
#include "base/snippets/lens_store.h"
#include "base/snippets/snippets_menu.h"
#include "gui/snippets/expander_setup.h"
#include "gui/snippets/lens_window.h"
#include "gui/snippets/snippet_menu_style.h"

namespace wiring {

void snippetsStart(StartupServices& s)
{
    s.seedSnippets = [] { LensStore::locate().seedDefaults(); };
    s.expander = [] { gui::startExpander(); };
}

void snippetsMenus(MenuContext& ctx)
{
    // The menus' snippet rows and the styling of the menus that list snippets; the snippet
    // window is the one the dock's Snippets menu opens.
    ctx.services.snippetMenuStyleStart = [] { gui::SnippetMenuStyle::start(); };
    ctx.services.snippetsMenu = [] {
        const LensStore store = Expander::current() ? Expander::current()->lenses() : LensStore::locate();
        SnippetsMenu::Actions actions;
        actions.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
        actions.edit = [store] { LensWindow::open(store); };
        return SnippetsMenu::rows(store, actions);
    };
    DockOwners::shared().setEditSnippets([](const LensStore& store) { LensWindow::open(store); });
    // The snippet library opens a new Claude window through the Claude app's own menu item.
    LensPasting& lenses = LensPasting::installed();
    lenses.pressMenuItem = [](const QString& title) { return CommandsModel::run(title); };
    lenses.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
}

} // namespace wiring
