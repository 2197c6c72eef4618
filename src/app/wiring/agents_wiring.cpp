#include "app/wiring/agents_wiring.h"

#include "app/wiring/voice_wiring.h"
#include "base/agents/agent_store.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_models.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "gui/agent_window/agent_inspector_seam.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/fleet/agent_inspector.h"

namespace wiring {

// The store is made a turn after launch here, whoever asks for it first (the menus' agent rows,
// the dock's tiles, the agents window), so its refresh and schedule timers run from the start.
void agentsStart(StartupServices& s)
{
    s.agentStore = [] {
        // The voice comes first: the chat views and the report cards look for it when built.
        installSpeech();
        // Whoever prepares the warm enhance process first starts it with the picked model.
        Enhance::installWarmPick();
        Guide::installWarmPick();
        foundation::Scheduler::main().after(0, [] {
            // Its first read of the disk runs on a worker, so a big data home does not hold up
            // the start; the line says what it found once that read is published.
            AgentStore& store = AgentStore::startShared();
            AgentWindows::attachStore(store);
            store.whenLoaded(nullptr, [&store] {
                Log::line(QStringLiteral("agents: store running, %1 agents, engine root %2")
                              .arg(store.agents().size())
                              .arg(store.root().value_or(QStringLiteral("none"))));
            });
        });
    };
}

void agentsMenus(MenuContext& ctx)
{
    AgentWindows::installMenuSeams(ctx.services);
    // The mission page's roster shows the fleet's agent inspector in its popovers.
    agentInspectorFactory() = [](const AgentInspectorRequest& r, QWidget* parent) -> QWidget* {
        return r.store ? new AgentInspector(r.agent, r.member, *r.store, r.openMission, r.edit, {}, parent) : nullptr;
    };
}

} // namespace wiring
