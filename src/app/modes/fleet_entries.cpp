// Fleet's launch modes: the fleet pictures and the fleet chart.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/fleet/fleet_layout.h"
#include "base/shell/log.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/fleet/checks/fleet_pictures.h"

using namespace devmodes;

namespace modes {

void addFleetEntries(DevModeTable& t)
{
    t[UtilityKind::fleetShots] = [](const UtilityMode& mode, ProcessControl& io) {
        io.post([folder = std::get<FleetShots>(mode).folder, &io] {
            FleetPictures::write(folder, [&io](const QString& line) { io.print(line); });
            io.exit(0);
        });
    };

    // Any word after the flag is stored as the layout, one that names none too (the chart then
    // draws its outline).
    t[DevFlag::fleet].run = [](const DevFlagLaunch& launch, ProcessControl&) {
        if (!launch.values.isEmpty())
            platform::Desktop::current().standardDefaults().set(FleetLayouts::settingKey, launch.values.first());
        AgentWindows::state().setShowChart(true);
        AgentWindows::show();
        Log::line(QStringLiteral("agents window: fleet chart shown"));
    };
}

} // namespace modes
