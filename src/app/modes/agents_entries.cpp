// Agents's launch modes: the agents' timing and the agents window opened at a mission.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/agent_window/shelf_model.h"
#include "base/agents/agent_store.h"
#include "base/agents/checks/agent_timing.h"
#include "base/shell/log.h"
#include "gui/agent_window/agent_windows.h"

using namespace devmodes;

namespace modes {

void addAgentsEntries(DevModeTable& t)
{
    t[SelfTest::timeAgents] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        return AgentTiming::timeAgents([&io](const QString& line) { io.print(line); });
    };
    t[DevFlag::mission].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // "shelf" or a mission's name or title points the agents window there; any other name
        // is a mistake on the command line, said where it was typed, and the app runs on.
        if (launch.values.isEmpty())
            return;
        AgentStore& store = loadedStore();
        const QString name = launch.values.first();
        const bool shown = MissionFlag::apply(name, store.allMissions(), store.archived(), AgentWindows::state(),
                                              [] { AgentWindows::show(); });
        Log::line(shown ? QStringLiteral("agents window: opened at %1").arg(name)
                        : QStringLiteral("agents window: no mission named %1").arg(name));
        if (!shown)
            io.printError(QStringLiteral("zephle: no mission named %1").arg(name));
    };
    t[DevFlag::mission].refusal = [](const DevFlagLaunch& launch) -> std::optional<QString> {
        AgentStore& store = loadedStore();
        if (launch.values.isEmpty() || MissionFlag::known(launch.values.first(), store.allMissions(), store.archived()))
            return std::nullopt;
        return QStringLiteral("no mission named %1").arg(launch.values.first());
    };
}

} // namespace modes
