#pragma once
// A fleet to draw: a data home of missions of every status, kind and team shape, a store over
// it, the window's state with settings of its own, and a fixed present moment.
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_test_support.h"
#include "base/fleet/fleet_model.h"
#include "gui/fleet/fleet_pane.h"
#include "platform/defaults.h"

#include <QTemporaryDir>

namespace fleettest {

inline QByteArray missionJson(const QString& title, const QByteArray& more = {})
{
    return R"({"title": ")" + title.toUtf8() + R"(", "brief": "Read", "sources": {"reddit": ["rust"], "web": []})"
           + (more.isEmpty() ? QByteArray() : ", " + more) + "}";
}

struct FleetRig {
    agenttest::Rig rig;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.fleet"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    QDateTime now{QDate(2026, 12, 15), QTime(9, 0)};
    std::unique_ptr<AgentStore> store;

    void mission(const QString& name, const QString& title, const QByteArray& more = {},
                 const QByteArray& icon = "leaf")
    {
        rig.agent(name, "# A\n",
                  {{"mission.json", missionJson(title, more)}, {"agent.json", R"({"icon": ")" + icon + "\"}"}});
    }
    void pull(const QString& agent, const QString& id, const QByteArray& status, const QByteArray& by = {},
              bool seen = false)
    {
        agenttest::Files f{{"kind", "pull\n"}, {"status", status + "\n"}, {"input.md", "Pull\n"}};
        if (!by.isEmpty())
            f.insert("satellite", by);
        if (seen)
            f.insert("seen", "");
        rig.run(agent, id, f);
    }
    // Six missions: a team working, a watch waiting to be read, a heartbeat in error, a
    // finished task, an idle one and a team with an empty list.
    void fleet()
    {
        mission(
            "alpha", "Rust radar",
            R"("circle": "Tech", "satellites": [{"name": "scout", "sources": {"reddit": [], "web": ["https://lobste.rs"]}},
                   {"name": "critic", "sources": {"reddit": [], "web": []}}], "schedule": {"dailyAt": "10:30"})",
            "newspaper");
        mission("bravo", "Parcel watch", R"("kind": "watch", "circle": "Home", "schedule": {"everyHours": 2})",
                "shippingbox");
        mission("charlie", "Heartbeat", R"("kind": "heartbeat", "schedule": {"everyMinutes": 30})", "heart");
        mission("delta", "Write the report", R"("kind": "task")", "doc.text");
        mission("echo", "Idle one");
        mission("foxtrot", "Empty team", R"("satellites": [])");
        pull("alpha", "20261215-080000", "working", "scout");
        pull("alpha", "20261214-080000", "done", {}, true);
        pull("bravo", "20261215-070000", "done");
        pull("charlie", "20261215-083000", "error");
        pull("delta", "20261210-120000", "done", {}, true);
        rig.file("delta/done", "");
    }
    AgentStore& make()
    {
        store = rig.make();
        return *store;
    }
    FleetPane::Env env()
    {
        FleetPane::Env e;
        e.defaults = &defaults;
        e.now = [this] { return now; };
        return e;
    }
    QList<FleetNode> nodes() { return FleetModel::nodes(*store, now); }
};

} // namespace fleettest
