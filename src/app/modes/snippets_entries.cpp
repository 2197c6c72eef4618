// Snippets's launch modes: the snippet library's checks on a scratch library, the snippet window,
// the Snippets menu's check and picture.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/snippets/checks/lens_checks.h"
#include "base/snippets/expander.h"
#include "gui/shell/menus.h"
#include "gui/snippets/checks/snippets_menu_checker.h"
#include "gui/snippets/lens_window.h"
#include "gui/snippets/snippet_menu_style.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QMenuBar>

using namespace devmodes;

namespace modes {

void addSnippetsEntries(DevModeTable& t)
{
    t[SelfTest::snippetsCheck] = onScratchLibrary(LensChecks::defaults);
    t[SelfTest::lensCheck] = onScratchLibrary(LensChecks::saveAndExpand);
    t[DevFlag::menuRender].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // A picture of nothing is no success: without a Snippets menu, or when the file could
        // not be written, the process says so and ends with 1.
        const std::unique_ptr<QMenuBar> bar = gui::mainMenuBar();
        if (!gui::SnippetMenuStyle::snippetsMenu(bar.get())) {
            io.print(QStringLiteral("no Snippets menu"));
            return io.exit(1);
        }
        const QString path = launch.values.value(0);
        if (!gui::SnippetMenuStyle::render(bar.get(), path)) {
            io.print(QStringLiteral("could not write %1").arg(path));
            return io.exit(1);
        }
        io.exit(0);
    };
    t[DevFlag::snippetsMenuCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        const std::unique_ptr<QMenuBar> bar = gui::mainMenuBar();
        gui::SnippetsMenuChecker check{.bar = bar.get(), .store = LensStore::locate()};
        check.print = [&io](const QString& line) { io.print(line); };
        check.spin = spin;
        check.announce = [] {
            if (Expander* expander = Expander::current())
                expander->announce();
        };
        check.trash = [](const QString& path) { return platform::Desktop::current().opener().trash(path).ok; };
        // The lines say what failed; the status says whether anything did.
        io.exit(check.run() == 0 ? 0 : 1);
    };
    t[DevFlag::lenses].run = [](const DevFlagLaunch&, ProcessControl&) { LensWindow::open(LensStore::locate()); };
}

} // namespace modes
