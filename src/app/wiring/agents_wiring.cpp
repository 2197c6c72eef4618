#include "app/wiring/agents_wiring.h"

#include "app/wiring/voice_wiring.h"
#include "base/agents/agent_store.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/schedule_clock.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/foundation/offload.h"
#include "base/foundation/wired.h"
#include "base/guide/guide_models.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"
#include "gui/agent_window/agent_inspector_seam.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/fleet/agent_inspector.h"

namespace wiring {

namespace {
// The shared store reads finished answers aloud through the shared voice, whichever is
// installed when the answer ends.
class SharedVoiceSpeaker final : public AgentStore::Speaker {
public:
    bool autoSpeak() const override
    {
        const Voice* voice = Voice::shared();
        return voice && voice->autoSpeak();
    }
    void speak(const QString& text, const QString& runId) override
    {
        if (Voice* voice = Voice::shared())
            voice->speak(text, runId);
    }
};
} // namespace

void installAgents()
{
    // Asked once, by the store's first maker (AgentStore::shared() or startShared()).
    wired::maker<AgentStore::Deps>() = [] {
        AgentStore::Deps d;
        d.home = AgentStore::home();
        d.engineRoot = [] { return Zephle::root(); };
        d.modeFile = AgentStore::modeFile();
        d.flavor = Flavor::current();
        EngineLauncher::Deps l;
        l.root = Zephle::root();
        l.claudePath = [] { return AgentStore::shared().claudePath(); };
        l.ended = [] { AgentStore::shared().refreshSoon(); };
        d.launcher = new EngineLauncher(std::move(l));
        // Made with the store, so daily times count from the store's start.
        ScheduleClock::shared();
        d.scheduleTick = [](AgentStore& s) { s.runSchedules(); };
        d.scheduleCheckedAt = [] { return std::optional(ScheduleClock::shared().lastCheck()); };
        d.watchFolders = true;
        d.offload = foundation::poolOffload();
        static SharedVoiceSpeaker speaker;
        d.speaker = &speaker;
        return d;
    };
}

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
    // Read only while the chat feature is on (the menu model asks). The menus are built before
    // the first window shows, so a store they make reads the disk on a worker: they list what it
    // has, and every menu is built again as it opens.
    ctx.services.agents.list = [] {
        QList<MenuAgent> rows;
        for (const Agent& a : AgentStore::startShared().agents())
            rows.append({a.name, a.mission ? std::optional<QString>(a.mission->title) : std::nullopt});
        return rows;
    };
    ctx.services.agents.select = [](const QString& name) {
        if (const auto agent = AgentStore::shared().agentNamed(name))
            AgentWindows::state().select(*agent);
    };
    ctx.services.agents.show = [] { AgentWindows::show(); };
    // The mission page's roster shows the fleet's agent inspector in its popovers.
    agentInspectorFactory() = [](const AgentInspectorRequest& r, QWidget* parent) -> QWidget* {
        return r.store ? new AgentInspector(r.agent, r.member, *r.store, r.openMission, r.edit, {}, parent) : nullptr;
    };
}

} // namespace wiring
