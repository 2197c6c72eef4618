// Where an edited agent lands: the saved mission it names, rewritten without touching its run
// state, or the window's draft; and whether the editor treats it as one of a team.
#include "base/agent_window/hub_commit.h"
#include "base/agent_window/hub_state.h"
#include "platform/defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QTimeZone kZone("Europe/Berlin");
const MissionDraft::Context kNow{QDateTime(QDate(2026, 3, 10), QTime(10, 30), kZone), kZone};

MissionDraft::Satellite sat(const QString& name)
{
    MissionDraft::Satellite s;
    s.name = name;
    return s;
}

// A saved mission; no names is a mission of one agent (no team list), as the store keeps it.
Agent saved(const QString& name, const QStringList& team)
{
    Mission m;
    m.title = name;
    m.sources.web = {QStringLiteral("example.com")};
    if (!team.isEmpty()) {
        QList<Mission::Satellite> list;
        for (const QString& n : team) {
            Mission::Satellite s;
            s.name = n;
            list.append(s);
        }
        m.satellites = list;
    }
    return Agent{name, Agent::defaultIcon, {}, QStringLiteral("/home/agents/") + name, m};
}

MissionDraft draftOf(const QStringList& names)
{
    MissionDraft d(kNow);
    d.satellites.clear();
    for (const QString& n : names)
        d.satellites.append(sat(n));
    return d;
}

QStringList names(const QList<MissionDraft::Satellite>& list)
{
    QStringList out;
    for (const auto& s : list)
        out.append(s.name);
    return out;
}

QStringList names(const Mission& m)
{
    QStringList out;
    for (const auto& s : m.satellites.value_or(QList<Mission::Satellite>()))
        out.append(s.name);
    return out;
}

AgentEditTarget targetOf(std::optional<QString> mission, std::optional<qsizetype> index)
{
    AgentEditTarget t;
    t.mission = std::move(mission);
    t.index = index;
    return t;
}

} // namespace

TEST(HubCommit, AnEditLandsInTheSavedMissionOrElseInTheDraft)
{
    // "news" is saved with a team of two, "solo" with one agent and no team list.
    const QList<Agent> all = {saved("news", {"scout", "digest"}), saved("solo", {}), saved("news", {"other"})};
    const QStringList draftNames = {"first", "second"};
    struct Case {
        const char* what;
        std::optional<QString> mission;
        std::optional<qsizetype> index;
        std::optional<QString> sat;
        // A save under the target's name with these team agents, or none.
        std::optional<QStringList> saved;
        // The draft's agents afterwards, or none when the draft is not written.
        std::optional<QStringList> draft;
        // Why a saved team was left as it was: the form's team rules.
        std::optional<QString> refused = std::nullopt;
    };
    const QList<Case> cases = {
        {"edit a saved agent", "news", 1, "critic", QStringList{"scout", "critic"}, std::nullopt},
        {"remove a saved agent", "news", 0, std::nullopt, QStringList{}, std::nullopt},
        {"add to a saved team", "news", std::nullopt, "critic", QStringList{"scout", "digest", "critic"}, std::nullopt},
        // The lone agent of a one-agent mission has no name of its own until a second joins.
        {"add to a saved lone agent", "solo", std::nullopt, "critic", QStringList{"agent", "critic"}, std::nullopt},
        {"remove a saved lone agent", "solo", 0, std::nullopt, std::nullopt, std::nullopt},
        {"saved index out of range", "news", 2, "critic", std::nullopt, std::nullopt},
        {"edit a draft agent", std::nullopt, 0, "critic", std::nullopt, QStringList{"critic", "second"}},
        {"remove a draft agent", std::nullopt, 1, std::nullopt, std::nullopt, QStringList{"first"}},
        {"add to the draft", std::nullopt, std::nullopt, "critic", std::nullopt,
         QStringList{"first", "second", "critic"}},
        {"draft index out of range", std::nullopt, 5, "critic", std::nullopt, std::nullopt},
        {"negative draft index", std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
        {"remove without a position", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"mission gone meanwhile", "gone", 0, "critic", std::nullopt, QStringList{"critic", "second"}},
        // A saved team keeps the form's rules: names apart (case aside) and free of "," and "/".
        {"rename to a teammate's name", "news", 1, "scout", std::nullopt, std::nullopt,
         QStringLiteral("Two agents are called \u201Cscout\u201D. Give each agent its own name.")},
        {"rename to a teammate's name in capitals", "news", 1, "Scout", std::nullopt, std::nullopt,
         QStringLiteral("Two agents are called \u201CScout\u201D. Give each agent its own name.")},
        {"add a second of a name", "news", std::nullopt, "digest", std::nullopt, std::nullopt,
         QStringLiteral("Two agents are called \u201Cdigest\u201D. Give each agent its own name.")},
        {"a comma in a name", "news", 0, "a,b", std::nullopt, std::nullopt,
         QStringLiteral("An agent's name can't hold \u201C,\u201D or \u201C/\u201D: \u201Ca,b\u201D.")},
        {"a slash in a name", "news", std::nullopt, "x/y", std::nullopt, std::nullopt,
         QStringLiteral("An agent's name can't hold \u201C,\u201D or \u201C/\u201D: \u201Cx/y\u201D.")},
        // The window's draft is checked by the form when it is saved.
        {"a teammate's name in the draft", std::nullopt, 1, "first", std::nullopt, QStringList{"first", "first"}},
    };
    const MissionDraft draft = draftOf(draftNames);
    for (const Case& c : cases) {
        const auto result = HubCommit::commit(targetOf(c.mission, c.index),
                                              c.sat ? std::optional(sat(*c.sat)) : std::nullopt, all, draft);
        ASSERT_EQ(result.save.has_value(), c.saved.has_value()) << c.what;
        if (c.saved) {
            EXPECT_EQ(result.save->name, *c.mission) << c.what;
            EXPECT_EQ(names(result.save->mission), *c.saved) << c.what;
            // The rest of the mission comes through the rewrite.
            EXPECT_EQ(result.save->mission.title, *c.mission) << c.what;
            EXPECT_FALSE(result.save->pullNow) << c.what;
            // Editing an agent must not resume a mission the user paused.
            EXPECT_TRUE(result.save->keepState) << c.what;
        }
        EXPECT_EQ(result.refused, c.refused) << c.what;
        ASSERT_EQ(result.draft.has_value(), c.draft.has_value()) << c.what;
        if (c.draft) {
            EXPECT_EQ(names(result.draft->satellites), *c.draft) << c.what;
        }
    }
}

TEST(HubCommit, ASavedMissionIsATeamFromOneAgentTheDraftFromTwo)
{
    Agent bare{QStringLiteral("bare"), Agent::defaultIcon, {}, QStringLiteral("/home/agents/bare"), std::nullopt};
    const QList<Agent> all = {saved("pair", {"a", "b"}), saved("one", {"a"}), saved("solo", {}), bare};
    struct Case {
        const char* what;
        std::optional<QString> mission;
        QStringList draft;
        bool team;
    };
    const QList<Case> cases = {
        {"saved team of two", "pair", {"x"}, true},
        {"saved team of one", "one", {"x"}, true},
        {"saved without a team", "solo", {"x", "y"}, false},
        {"draft of two", std::nullopt, {"x", "y"}, true},
        {"draft of one", std::nullopt, {"x"}, false},
        {"mission gone, draft of two", "gone", {"x", "y"}, true},
        {"mission gone, draft of one", "gone", {"x"}, false},
        {"agent without a mission follows the draft", "bare", {"x", "y"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HubCommit::isTeam(targetOf(c.mission, 0), all, draftOf(c.draft)), c.team) << c.what;
}

TEST(HubCommit, TheFirstMissionOfTheNameIsTheTarget)
{
    const QList<Agent> all = {saved("news", {"a"}), saved("news", {"b", "c"})};
    const Agent* found = HubCommit::target(targetOf(QStringLiteral("news"), 0), all);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &all.first());
    EXPECT_EQ(HubCommit::target(targetOf(std::nullopt, 0), all), nullptr);
}

TEST(HubCommit, CancelReturnsToTheEditedMissionOrToNothing)
{
    MissionDraft d;
    d.name = QStringLiteral("mission-hacker-news-ai-agents");
    EXPECT_EQ(HubCommit::cancelSelection(d), HubState::Selection::mission("mission-hacker-news-ai-agents"));
    d.name.reset();
    EXPECT_EQ(HubCommit::cancelSelection(d), std::nullopt);
}

TEST(HubCommit, TheEditorFieldsOfTheWindowStateStartEmptyAndPublish)
{
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("com.example.hub"), dir.path() + "/defaults.json");
    HubState state(HubState::Deps{&defaults});
    EXPECT_FALSE(state.agentEdit());
    EXPECT_FALSE(state.meetingSetup());
    EXPECT_FALSE(state.draft().name);
    EXPECT_EQ(state.draft().satellites.size(), 1);

    QSignalSpy changed(&state, &HubState::changed);
    const AgentEditTarget target = targetOf(QStringLiteral("news"), 1);
    state.setAgentEdit(target);
    state.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QStringLiteral("Research")});
    state.setDraft(draftOf({"a", "b"}));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(state.agentEdit(), target);
    EXPECT_EQ(state.meetingSetup()->team, "Research");
    EXPECT_EQ(names(state.draft().satellites), QStringList({"a", "b"}));
    // None of them is kept across launches.
    EXPECT_TRUE(defaults.keys().isEmpty());
}
