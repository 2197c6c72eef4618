// History's launch modes: the brief check and the history window.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/history/checks/brief_check.h"
#include "gui/history/history_window.h"

using namespace devmodes;

namespace modes {

void addHistoryEntries(DevModeTable& t)
{
    t[DevFlag::briefCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // Blocks the main thread until the briefing is judged, as the check ends the process.
        io.exit(BriefCheck::run(launch.values.value(0),
                                BriefCheck::Deps::process([&io](const QString& line) { io.print(line); })));
    };
    t[DevFlag::history].run = [](const DevFlagLaunch&, ProcessControl&) { HistoryWindow::toggle(); };
}

} // namespace modes
