// The agent inspector panel over a fixture mission: its header, rows and buttons, pickers of one
// width, and a pick that shows at once but reaches mission.json only when the panel goes away.
#include "gui/fleet/agent_inspector.h"
#include "gui/fleet/fleet_rig.h"
#include "gui/fleet/pop_up.h"
#include "support/files.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

AgentInspector::Env inspectorTestEnv(const QDateTime& now)
{
    AgentInspector::Env e;
    e.persona = [] { return QStringLiteral("Pim"); };
    e.appName = [] { return QStringLiteral("Zephle"); };
    e.inTokens = [] { return true; };
    e.now = [now] { return now; };
    return e;
}

} // namespace

TEST(AgentInspectorPanel, ShowsTheAgentAndWritesAPickWhenItGoes)
{
    fleettest::FleetRig f;
    f.fleet();
    f.rig.file("alpha/agent.json", R"({"icon": "newspaper", "tools": ["Read"], "mcp": ["calendar"]})");
    f.make();
    const Agent alpha = *f.store->agentNamed("alpha");
    bool openedMission = false;
    auto panel = std::make_unique<AgentInspector>(
        alpha, QString("scout"), *f.store, [&] { openedMission = true; }, std::function<void()>(),
        inspectorTestEnv(f.now));
    EXPECT_EQ(panel->width(), 380);
    EXPECT_EQ(panel->title(), "scout");
    EXPECT_EQ(panel->subtitle(), "in Rust radar");
    EXPECT_EQ(panel->text("Reads"), "lobste.rs");
    EXPECT_EQ(panel->text("Tools"), "Read, calendar (Zephle)");
    EXPECT_EQ(panel->text("History"), QString::fromUtf8("1 runs \u00B7 last 1 hour ago \u00B7 fuel 0 tokens"));
    EXPECT_EQ(panel->editButton(), nullptr);
    ASSERT_NE(panel->openButton(), nullptr);
    EXPECT_EQ(panel->openButton()->text(), "Open Rust radar");
    panel->openButton()->click();
    EXPECT_TRUE(openedMission);
    EXPECT_EQ(panel->modelPicker()->sizeHint().width(), panel->effortPicker()->sizeHint().width())
        << "the two pickers are sized by each other's labels";

    const QString file = f.rig.home() + "/alpha/mission.json";
    const QByteArray before = support::readAll(file);
    emit panel->effortPicker()->picked("high");
    EXPECT_EQ(panel->effortPicker()->value(), "high") << "the pick shows at once";
    EXPECT_EQ(support::readAll(file), before) << "and is held until the panel goes";
    panel.reset();
    const auto saved = Mission::decode(support::readAll(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->satellites->first().effort, "high");
    EXPECT_EQ(saved->effort, std::nullopt);
    EXPECT_EQ(saved->title, "Rust radar");

    // Closing without a pick writes nothing.
    const QByteArray after = support::readAll(file);
    AgentInspector(
        *f.store->agentNamed("alpha"), std::nullopt, *f.store, {}, [] {}, inspectorTestEnv(f.now));
    EXPECT_EQ(support::readAll(file), after);
}
