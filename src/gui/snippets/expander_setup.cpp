/*
 * Wires the snippet expander to the running desktop and makes the one live instance. The
 * dependencies are pointers taken from the current desktop and small callbacks that reach the
 * shared services only when called.
 */
#include "gui/snippets/expander_setup.h"

#include "base/guard/access.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paster.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "base/snippets/expander.h"
#include "gui/shell/menus.h"
#include "platform/desktop.h"
#include "platform/monitors.h"

#include <QCoreApplication>

namespace gui {

Expander::Deps expanderDeps()
{
    platform::Desktop& desktop = platform::Desktop::current();
    Expander::Deps d;
    d.monitors = &desktop.monitors();
    d.workspace = &desktop.workspace();
    d.privacy = &desktop.privacy();
    d.defaults = &desktop.standardDefaults();
    d.lensesOn = [] { return Features::on(Feature::lenses); };
    // Worked out once here, unlike the feature switch above, which is asked at each call.
    d.editionHasLenses = PasteDeps::editionAllows(Flavor::current(), Feature::lenses);
    d.promptApps = [defaults = d.defaults] { return ChatApps::promptApps(defaults); };
    d.paste = [](const QString& text, int deleting, qint64 pid) { Paster::shared().paste(text, deleting, pid); };
    d.whenTrusted = [](std::function<void()> work) { Access::whenTrusted(std::move(work)); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

Expander& startExpander()
{
    // The initialiser runs on the first call only; later calls return the same expander. The
    // application object should exist by then, as it is handed to the constructor.
    static Expander* made = [] {
        auto* e = new Expander(LensStore::locate(), true, expanderDeps(), QCoreApplication::instance());
        // A change of the library rebuilds the menus that list it.
        QObject::connect(e, &Expander::changed, e, [] {
            // Looked up at each change, so a change that comes while there are no menus is passed
            // over.
            if (ShellMenus* menus = ShellMenus::current())
                menus->refresh();
        });
        return e;
    }();
    return *made;
}

} // namespace gui
