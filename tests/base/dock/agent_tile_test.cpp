// What an agent's tile in the dock shows: its name, colour, dot and tooltip.
#include "base/dock/agent_tile.h"

#include "base/agent_window/mission_palette.h"

#include <gtest/gtest.h>

namespace {
// AgentTile::of turns an agent, its working state, its unread count and the persona's name into
// the values a dock tile shows. The helper builds the agents, and the table runs them through that
// one function, followed by checks of the tint and of equality between tiles.
Agent agent(const QString& name, const QString& summary = {}, std::optional<QString> title = std::nullopt,
            std::optional<QString> kind = std::nullopt)
{
    Agent a;
    a.name = name;
    a.icon = "newspaper";
    a.summary = summary;
    // The mission exists only when a title is given; a kind passed without a title is dropped.
    if (title) {
        Mission m;
        m.title = *title;
        m.kind = kind;
        a.mission = m;
    }
    return a;
}
} // namespace

TEST(AgentTile, NameColourDotAndTooltip)
{
    using Dot = AgentTile::Dot;
    const struct {
        const char* what;
        Agent agent;
        bool working;
        qint64 unread;
        QString title;
        Dot dot;
        QString tip;
    } cases[] = {
        {"the assistant without a mission takes the persona's name", agent("chat", "Asks"), false, 0, "Pim", Dot::none,
         "Asks"},
        {"two lower-case words get capitals", agent("news digest", "Reads"), false, 0, "News Digest", Dot::none,
         "Reads"},
        {"a mission's title wins, even for chat", agent("chat", "", QString("Morning brief")), false, 0,
         "Morning brief", Dot::none, ""},
        {"working with unread results: the red dot, the working tooltip", agent("scout"), true, 2, "Scout", Dot::unread,
         "Scout: working"},
        {"unread only", agent("scout"), false, 3, "Scout", Dot::unread, "Scout: 3 new"},
        {"working only", agent("scout"), true, 0, "Scout", Dot::working, "Scout: working"},
        {"an empty summary gives an empty tooltip", agent("scout"), false, 0, "Scout", Dot::none, ""},
    };
    for (const auto& c : cases) {
        // The persona's name replaces the title only for chat without a mission: the first row
        // gives Pim, the third Morning brief.
        const AgentTile t = AgentTile::of(c.agent, c.working, c.unread, "Pim");
        EXPECT_EQ(t.title, c.title) << c.what;
        // Dot and tooltip rank the states differently. With work running and 2 unread, the dot
        // shows unread while the tooltip says working.
        EXPECT_EQ(t.dot, c.dot) << c.what;
        EXPECT_EQ(t.tooltip, c.tip) << c.what;
        // The tile keeps the agent's raw name even where the title is capitalised or replaced.
        EXPECT_EQ(t.name, c.agent.name) << c.what;
        EXPECT_EQ(t.symbol, "newspaper") << c.what;
    }
    // The plain assistant is the chat colour; a mission takes its kind's.
    EXPECT_EQ(AgentTile::of(agent("chat"), false, 0, "Pim").tint, Palette::chat());
    // The agent is held in a variable because the colour lookup below takes a pointer to the
    // mission inside it.
    const Agent watch = agent("w", "", QString("Prices"), QString("watch"));
    EXPECT_EQ(AgentTile::of(watch, false, 0, "Pim").tint, MissionPalette::color(&*watch.mission));
    // Without this, a kind colour equal to the chat colour would pass unnoticed.
    EXPECT_NE(AgentTile::of(watch, false, 0, "Pim").tint, Palette::chat());
    // A rename of the persona changes the tile's value, so the tile repaints.
    EXPECT_NE(AgentTile::of(agent("chat"), false, 0, "Pim"), AgentTile::of(agent("chat"), false, 0, "Ada"));
}
