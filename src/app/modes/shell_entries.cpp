// Shell's launch modes: the windows a flag opens (settings, commands, usage, the persona, the
// checklist board), the menus' dump and the composed render.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/settings/settings_nav.h"
#include "base/shell/log.h"
#include "gui/checklist/checklist_window.h"
#include "gui/commands/commands_window.h"
#include "gui/devmodes/rendering.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/menus.h"
#include "gui/usage/usage_window.h"
#include "platform/desktop.h"

#include <QTextStream>

using namespace devmodes;

namespace modes {

void addShellEntries(DevModeTable& t)
{
    t[SelfTest::render] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // Says nothing either way: the file is the result.
        Rendering::Options options;
        options.wait = [&io](int ms) { io.runLoop(ms, 0); };
        Rendering::write(launch.values.value(0), launch.values.value(1), options);
        return 0;
    };

    t[DevFlag::menuDump].run = [](const DevFlagLaunch&, ProcessControl& io) {
        QString text;
        QTextStream out(&text);
        const int lines = gui::dumpMainMenu(out);
        out.flush();
        QStringList printed = text.split(u'\n');
        if (!printed.isEmpty() && printed.last().isEmpty())
            printed.removeLast();
        for (const QString& line : printed)
            io.print(line);
        // An empty dump is no success.
        if (lines == 0)
            io.print(QStringLiteral("no main menu"));
        io.exit(lines > 0 ? 0 : 1);
    };
    t[DevFlag::commands].run = [](const DevFlagLaunch&, ProcessControl&) { CommandsWindow::toggle(); };
    t[DevFlag::usage].run = [](const DevFlagLaunch&, ProcessControl&) { UsageWindow::toggle(); };
    t[DevFlag::marlo].run = [](const DevFlagLaunch&, ProcessControl&) { MarloWindow::show(); };
    t[DevFlag::checklist].run = [](const DevFlagLaunch& launch, ProcessControl&) {
        if (!launch.values.isEmpty())
            ChecklistWindow::open(launch.values.first());
    };
    // The pane word (its id or the title the sidebar shows) is kept as asked and applied as the
    // window opens, whatever moved the navigation in between; a word that names no pane of this
    // edition asks for General, and says so where it was typed.
    t[DevFlag::settings].onRead = [](const DevFlagLaunch& launch) {
        const std::optional<SettingsPane> pane = launch.values.isEmpty() || unknownPane(launch)
                                                     ? std::nullopt
                                                     : SettingsPanes::fromName(launch.values.first());
        SettingsNav::ask(pane);
    };
    t[DevFlag::settings].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        if (const std::optional<QString> why = unknownPane(launch)) {
            io.printError(QStringLiteral("zephle: ") + *why + QStringLiteral("; opened at General"));
            Log::line(QStringLiteral("settings: ") + *why);
        }
        SettingsWindow::open();
    };
    // A later launch says it where it was typed; the running copy's window is left as it is.
    t[DevFlag::settings].refusal = unknownPane;
}

} // namespace modes
