// The roster: the source text with its curly quotes, the solo, lead and team chips, the chip
// width, and the agent editor targets of Edit and Add.
#include "base/agent_window/mission_roster.h"
#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_palette.h"
#include "base/agents/agent.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace R = MissionRosterModel;

namespace {

// The optional arguments let a row tell an absent source from an empty one: hn may be unset or an
// empty string, and track may be unset or an empty list.
Mission::Sources src(QStringList reddit, std::optional<QString> hn, QStringList web,
                     std::optional<QStringList> track = {}, std::optional<bool> mine = {})
{
    Mission::Sources s;
    s.reddit = std::move(reddit);
    s.hn = std::move(hn);
    s.web = std::move(web);
    s.track = std::move(track);
    s.mine = mine;
    return s;
}

TEST(MissionRosterSources, OnePhrasePerSourceInOrder)
{
    struct Case {
        Mission::Sources sources;
        QString want;
    };
    // The first three rows show what adds no phrase: empty lists, an empty track list and mine set
    // to false. The web is named as the fallback when no phrase is left. An hn that is set but
    // empty still gives a phrase with empty quotes. The entry httpx is expected bare, like the
    // address before it, while "garden tools" is put in quotes after the word web.
    const Case cases[] = {
        {src({}, {}, {}), "the web"},
        {src({}, {}, {}, {}, false), "the web"},
        {src({}, {}, {}, QStringList{}, true), "your calendar and inbox"},
        {src({"cooking"}, "agents", {"garden tools"}),
         QStringLiteral("r/cooking \u00B7 HN \u201Cagents\u201D \u00B7 web \u201Cgarden tools\u201D")},
        {src({"a", "b"}, {}, {"https://x.org/feed", "httpx"}, QStringList{"9400"}, true),
         QStringLiteral(
             "r/a \u00B7 r/b \u00B7 https://x.org/feed \u00B7 httpx \u00B7 USPS 9400 \u00B7 your calendar and inbox")},
        {src({}, QString(), {"rain"}), QStringLiteral("HN \u201C\u201D \u00B7 web \u201Crain\u201D")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::sources(c.sources), c.want);
}

// The name matters to the tests below: chip keys start with it and the edit target carries it as
// its mission.
Agent agentWith(const Mission& m)
{
    Agent a;
    a.name = "mission-r";
    a.dir = "/nowhere/mission-r";
    a.mission = m;
    return a;
}

// Sources and model default to unset, so a call with just a name gives a member whose note falls
// back to "the web".
Mission::Satellite rosterSat(const QString& name, Mission::Sources s = {}, std::optional<QString> model = {})
{
    Mission::Satellite out;
    out.name = name;
    out.sources = std::move(s);
    out.model = std::move(model);
    return out;
}

TEST(MissionRosterChips, SoloLeadAndTeam)
{
    Mission plain;
    plain.kind = "task";
    const auto solo = R::chips(agentWith(plain));
    // Stops the test before the list is indexed if the number of chips is wrong.
    ASSERT_EQ(solo.size(), 1);
    EXPECT_EQ(solo[0].title, "agent");
    EXPECT_EQ(solo[0].initial(), "A");
    // On a solo chip the sources text follows the word "reads"; a team member's note further down
    // is the bare sources text.
    EXPECT_EQ(solo[0].note, "reads the web");
    EXPECT_EQ(solo[0].color, Palette::task());
    EXPECT_EQ(solo[0].symbol, std::nullopt);
    // A key is the agent's name, a slash and the member's name. Solo and lead chips have no
    // member, so theirs ends at the slash.
    EXPECT_EQ(solo[0].key, "mission-r/");
    EXPECT_TRUE(solo[0].editable);
    EXPECT_EQ(solo[0].help(), "agent: click for its attributes");

    Mission watch;
    watch.kind = "watch";
    watch.sources = src({"deals"}, {}, {});
    const auto w = R::chips(agentWith(watch));
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(w[0].title, "watcher");
    EXPECT_EQ(w[0].symbol, QStringLiteral("eye.fill"));
    EXPECT_EQ(w[0].note, "reads r/deals");

    struct LeadCase {
        std::optional<QString> role;
        QString title;
    };
    // An empty role counts as no role, so the title stays "lead"; a role with text replaces it.
    for (const LeadCase& c : {LeadCase{{}, "lead"}, LeadCase{QString(), "lead"}, LeadCase{QString("CFO"), "CFO"}}) {
        Mission team;
        team.kind = "watch"; // a watch does not change the lead chip
        team.role = c.role;
        // The lead chip comes first and the members follow in their order, so a member at position
        // n of this list is chip n + 1.
        team.satellites = QList<Mission::Satellite>{rosterSat("scout", src({}, "rust", {})), rosterSat("cook")};
        const auto chips = R::chips(agentWith(team));
        ASSERT_EQ(chips.size(), 3);
        EXPECT_EQ(chips[0].title, c.title);
        EXPECT_EQ(chips[0].note, "writes the report");
        EXPECT_EQ(chips[0].color, Palette::lead());
        EXPECT_EQ(chips[0].symbol, QStringLiteral("person.2.fill"));
        EXPECT_EQ(chips[0].key, "mission-r/");
        EXPECT_EQ(chips[0].satellite, std::nullopt);
        // Solo and lead chips share the key "mission-r/", so the key cannot tell them apart; this
        // flag does.
        EXPECT_FALSE(chips[0].editable);
        EXPECT_EQ(chips[1].title, "scout");
        EXPECT_EQ(chips[1].initial(), "S");
        EXPECT_EQ(chips[1].note, QStringLiteral("HN \u201Crust\u201D"));
        EXPECT_EQ(chips[1].key, "mission-r/scout");
        EXPECT_EQ(chips[1].satellite, QStringLiteral("scout"));
        // Compared with the palette's own answer and not with a fixed colour, so the chip has to
        // agree with MissionPalette even if the colours change.
        EXPECT_EQ(chips[1].color, MissionPalette::color(QStringLiteral("scout"), &team));
        EXPECT_EQ(chips[2].note, "the web");
        EXPECT_EQ(chips[2].color, MissionPalette::color(QStringLiteral("cook"), &team));
        EXPECT_TRUE(chips[2].editable);
    }
    EXPECT_EQ(R::chipWidth(true), 84);
    EXPECT_EQ(R::chipWidth(false), 60);
}

// The order of the members matters. The folder must exist before defaults builds a file path in
// it, and defaults must exist before state receives its address. Destruction runs the other way
// round, so state goes first and the folder last.
struct StateRig {
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.roster"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
};

TEST(MissionRosterEdit, TargetsTheChipsEntryOfTheDraft)
{
    Mission team;
    team.satellites = QList<Mission::Satellite>{rosterSat("scout", src({"a"}, {}, {})),
                                                rosterSat("cook", src({}, {}, {"soup"}), "haiku")};
    const Agent a = agentWith(team);
    const auto chips = R::chips(a);

    StateRig s;
    // Sets an inspected chip first, so that the check after edit can see it being cleared.
    s.state.setInspect(chips[2].key);
    R::edit(s.state, a, chips[2]);
    EXPECT_EQ(s.state.inspect(), std::nullopt);
    ASSERT_TRUE(s.state.agentEdit().has_value());
    EXPECT_EQ(s.state.agentEdit()->mission, QStringLiteral("mission-r"));
    // The index counts the mission's satellites and not the chips: cook is chip 2 but satellite 1,
    // because the lead chip has no entry there.
    EXPECT_EQ(s.state.agentEdit()->index, 1);
    EXPECT_EQ(s.state.agentEdit()->initial.name, "cook");
    EXPECT_EQ(s.state.agentEdit()->initial.web, "soup");
    EXPECT_EQ(s.state.agentEdit()->initial.model, "haiku");
    // Copied before the next edit replaces the target. The two edits must end up with different
    // ids.
    const QUuid first = s.state.agentEdit()->id;
    R::edit(s.state, a, chips[1]);
    EXPECT_EQ(s.state.agentEdit()->index, 0);
    EXPECT_NE(s.state.agentEdit()->id, first);

    // The solo chip edits the nameless entry made of the mission's own sources and model.
    Mission solo;
    solo.sources = src({"cooking"}, {}, {});
    solo.model = "opus";
    const Agent b = agentWith(solo);
    R::edit(s.state, b, R::chips(b)[0]);
    ASSERT_TRUE(s.state.agentEdit().has_value());
    EXPECT_EQ(s.state.agentEdit()->index, 0);
    EXPECT_EQ(s.state.agentEdit()->initial.name, "");
    // Checks for the name inside the text, which leaves open how the draft writes a subreddit.
    EXPECT_TRUE(s.state.agentEdit()->initial.reddit.contains("cooking"));
    EXPECT_EQ(s.state.agentEdit()->initial.model, "opus");
}

TEST(MissionRosterAdd, AlwaysABlankAgentWithoutIndex)
{
    // Runs without and with a team, since a new agent must not take over the mission's own entry
    // or an existing member's.
    for (const bool withTeam : {false, true}) {
        Mission m;
        if (withTeam)
            m.satellites = QList<Mission::Satellite>{rosterSat("scout", src({"a"}, {}, {}))};
        StateRig s;
        R::add(s.state, agentWith(m));
        ASSERT_TRUE(s.state.agentEdit().has_value());
        const AgentEditTarget& t = *s.state.agentEdit();
        EXPECT_EQ(t.mission, QStringLiteral("mission-r"));
        // An unset index is what marks an addition; edit sets one, even 0 for a solo agent.
        EXPECT_EQ(t.index, std::nullopt);
        EXPECT_TRUE(t.initial.sameAs(MissionDraft::Satellite()));
    }
}

} // namespace

namespace {

// This block reopens the same unnamed namespace, so rosterSat and the alias R from above are in
// scope here.
TEST(MissionRosterRole, FirstMatchWins)
{
    // Kind, role and team can be combined freely, which lets a row hold several facts that compete
    // for the line.
    auto missionOf = [](std::optional<QString> kind, std::optional<QString> role, bool team) {
        Mission m;
        m.title = "R";
        m.kind = std::move(kind);
        m.role = std::move(role);
        if (team)
            m.satellites = QList<Mission::Satellite>{rosterSat("scout")};
        return m;
    };
    struct Case {
        const char* name;
        std::optional<Mission> mission;
        std::optional<QString> member;
        QString want;
    };
    // The order of precedence is member, role, team, kind. The first row has a watch kind, a role
    // and a team, yet the member decides; the second drops the member and the role wins over the
    // team. An empty role is skipped, so the third row falls through to the lead. A missing
    // mission reads like one without a kind.
    const Case cases[] = {
        {"team agent, whatever the mission", missionOf("watch", "CFO", true), "scout",
         QStringLiteral("Team agent \u00B7 pulls its own sources; the lead writes the report")},
        {"officer before lead", missionOf({}, "CFO", true), {}, QStringLiteral("Officer \u00B7 CFO, reports to you")},
        {"empty role is no officer",
         missionOf({}, "", true),
         {},
         QStringLiteral("Lead \u00B7 writes one report from the team's pulls")},
        {"lead before kind",
         missionOf("watch", {}, true),
         {},
         QStringLiteral("Lead \u00B7 writes one report from the team's pulls")},
        {"heartbeat",
         missionOf("heartbeat", {}, false),
         {},
         QStringLiteral("Heartbeat \u00B7 one tiny ping to check Claude answers")},
        {"watch",
         missionOf("watch", {}, false),
         {},
         QStringLiteral("Watcher \u00B7 checks until the condition is met")},
        {"routine", missionOf({}, {}, false), {}, QStringLiteral("Agent \u00B7 pulls and reports")},
        {"no mission", std::nullopt, {}, QStringLiteral("Agent \u00B7 pulls and reports")},
    };
    for (const Case& c : cases) {
        // Built by hand because agentWith takes a Mission and so cannot make an agent without one.
        Agent a;
        a.name = "mission-r";
        a.mission = c.mission;
        EXPECT_EQ(R::roleLine(a, c.member), c.want) << c.name;
    }
}

} // namespace
