#include "app/wiring/snippets_wiring.h"

#include "base/commands/commands_model.h"
#include "base/dock/dock_owners.h"
#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paster.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_pasting.h"
#include "base/snippets/lens_store.h"
#include "base/snippets/snippets_menu.h"
#include "gui/shell/menus.h"
#include "gui/snippets/lens_window.h"
#include "gui/snippets/snippet_menu_style.h"
#include "platform/desktop.h"
#include "platform/monitors.h"

#include <QCoreApplication>

namespace wiring {

namespace {

// The live expander, made once over the snippet library the bundle names.
void startExpander()
{
    static Expander* made = [] {
        auto* e = new Expander(LensStore::locate(), true, Expander::Deps::process(), QCoreApplication::instance());
        // A change of the library rebuilds the menus that list it.
        QObject::connect(e, &Expander::changed, e, [] {
            if (gui::ShellMenus* menus = gui::ShellMenus::current())
                menus->refresh();
        });
        return e;
    }();
    Q_UNUSED(made);
}

} // namespace

void installSnippets()
{
    // Its key watch is installed as soon as accessibility trust is there.
    wired::maker<Expander::Deps>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        Expander::Deps d;
        d.monitors = &desktop.monitors();
        d.workspace = &desktop.workspace();
        d.privacy = &desktop.privacy();
        d.defaults = &desktop.standardDefaults();
        d.lensesOn = [] { return Features::on(Feature::lenses); };
        d.editionHasLenses = PasteDeps::editionAllows(Flavor::current(), Feature::lenses);
        d.promptApps = [defaults = d.defaults] { return ChatApps::promptApps(defaults); };
        d.paste = [](const QString& text, int deleting, qint64 pid) { Paster::shared().paste(text, deleting, pid); };
        d.whenTrusted = [](std::function<void()> work) { Access::whenTrusted(std::move(work)); };
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
}

void snippetsStart(StartupServices& s)
{
    s.seedSnippets = [] { LensStore::locate().seedDefaults(); };
    s.expander = [] { startExpander(); };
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
