// The colours of a mission by its kind and of its team's members by their position.
#include "base/agent_window/mission_palette.h"
#include "base/agents/mission.h"

#include <gtest/gtest.h>

namespace {
// Sets nothing but a fixed title and the kind, so the kind is the one thing that differs between
// the missions of the first test. std::nullopt stands for a mission without a kind.
Mission missionOfKind(std::optional<QString> kind)
{
    Mission m;
    m.title = QStringLiteral("m");
    m.kind = std::move(kind);
    return m;
}

// Starts from a mission without a kind, so a kind colour cannot be mistaken for a member's. An
// empty name list still assigns an empty satellites list, a field that missionOfKind leaves
// untouched.
Mission team(const QStringList& names)
{
    Mission m = missionOfKind(std::nullopt);
    QList<Mission::Satellite> sats;
    for (const QString& n : names) {
        Mission::Satellite s;
        s.name = n;
        sats.append(s);
    }
    m.satellites = sats;
    return m;
}
} // namespace

TEST(MissionPalette, MissionColourFollowsItsKindExactly)
{
    // The kind is compared with its case: "heartbeat" gives red, while "Heartbeat" falls back to
    // orbit just as a missing or empty kind does.
    const struct {
        std::optional<QString> kind;
        Palette::Tone colour;
    } cases[] = {
        {std::nullopt, Palette::orbit()},
        {QStringLiteral("orbit"), Palette::orbit()},
        {QStringLiteral("watch"), Palette::watch()},
        {QStringLiteral("heartbeat"), Palette::red()},
        {QStringLiteral("Heartbeat"), Palette::orbit()},
        {QStringLiteral("task"), Palette::task()},
        {QStringLiteral("WATCH"), Palette::orbit()},
        {QStringLiteral(""), Palette::orbit()},
    };
    for (const auto& c : cases) {
        const Mission m = missionOfKind(c.kind);
        EXPECT_EQ(MissionPalette::color(&m), c.colour) << c.kind.value_or(QStringLiteral("<none>")).toStdString();
    }
    EXPECT_EQ(MissionPalette::color(static_cast<const Mission*>(nullptr)), Palette::orbit());
    // Keeps the table meaningful: if watch or red equalled orbit, a matched kind could not be told
    // from the fallback.
    EXPECT_NE(Palette::watch(), Palette::orbit());
    EXPECT_NE(Palette::red(), Palette::orbit());
}

TEST(MissionPalette, TeamMemberColourIsTheFirstMatchingPositionCyclingBySix)
{
    // Positions count from 0 and the repeated scout still takes up position 2, so c is at 3. The
    // name seventh is at 6, and 6 % 6 = 0 brings it back to cyan.
    const Mission m = team({"scout", "editor", "scout", "c", "d", "e", "seventh"});
    const QList<Palette::Tone> agents = Palette::agentColors();
    // An assertion that ends the test, because the next two lines index the list.
    ASSERT_EQ(agents.size(), 6);
    EXPECT_EQ(agents[0], Palette::cyan());
    EXPECT_EQ(agents[1], Palette::mint());
    const struct {
        const char* name;
        Palette::Tone colour;
    } cases[] = {
        {"scout", Palette::cyan()},      {"editor", Palette::mint()},  {"c", Palette::blue()},
        {"e", Palette::purple()},        {"seventh", Palette::cyan()}, {"Scout", Palette::member()},
        {"stranger", Palette::member()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissionPalette::color(QString::fromUtf8(c.name), &m), c.colour) << c.name;

    // Three ways to have nobody to match: no team set, a team without members, and no mission.
    // They share the colour of a stranger, even on a mission whose kind has its own colour.
    const Mission noTeam = missionOfKind(QStringLiteral("watch"));
    const Mission emptyTeam = team({});
    EXPECT_EQ(MissionPalette::color(QStringLiteral("scout"), &noTeam), Palette::member());
    EXPECT_EQ(MissionPalette::color(QStringLiteral("scout"), &emptyTeam), Palette::member());
    EXPECT_EQ(MissionPalette::color(QStringLiteral("scout"), nullptr), Palette::member());
}

TEST(MissionPalette, TheAgentAuthorHasTheColourOfAnAgentWithoutMission)
{
    EXPECT_EQ(Palette::color(QStringLiteral("Agent")), MissionPalette::color(static_cast<const Mission*>(nullptr)));
}
