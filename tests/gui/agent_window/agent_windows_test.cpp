// The menus' list of agents, which the application builds before its first window shows: the
// shared store it makes reads the data home on a worker, so a big home does not hold up the
// start, and the list fills in once that read is in.
#include "app/wiring/agents_wiring.h"
#include "base/agents/agent_store.h"
#include "base/shell/menu_services.h"
#include "gui/agent_window/agent_inspector_seam.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

} // namespace

TEST(AgentWindowsMenus, TheAgentListMakesTheSharedStoreWithoutReadingTheHomeOnTheGuiThread)
{
    write(AgentStore::home() + "/scout/persona.md", "# Scout\n\n> Looks around.\n");
    write(AgentStore::home() + "/scout/mission.json", R"({"brief": "Look around.", "title": "Morning scan"})");
    // As the app's wiring fills the menus' agent rows (it also fills the roster's inspector,
    // which the other tests of this executable leave to the roster's own).
    const AgentInspectorFactory kept = agentInspectorFactory();
    MenuContext ctx;
    wiring::agentsMenus(ctx);
    agentInspectorFactory() = kept;
    const MenuServices& services = ctx.services;
    ASSERT_TRUE(services.agents.list);

    // The first call makes the store; its read is on a worker, which hands its result to this
    // thread's event loop, so nothing can have been read yet.
    const QList<MenuAgent> first = services.agents.list();
    AgentStore& store = AgentStore::shared();
    EXPECT_FALSE(store.loaded()) << "the first read ran on the GUI thread";
    EXPECT_FALSE(first.contains(MenuAgent{QStringLiteral("scout"), QStringLiteral("Morning scan")}));

    bool landed = false;
    store.whenLoaded(nullptr, [&] { landed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return landed; }, 30000));
    EXPECT_TRUE(services.agents.list().contains(MenuAgent{QStringLiteral("scout"), QStringLiteral("Morning scan")}));
}
