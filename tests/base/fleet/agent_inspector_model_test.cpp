// The agent inspector's texts by table (title, role, reads, tools, history over its own runs) and
// its write-back: a pick reaches mission.json only when it differs, onto the file as it is then,
// and a mission.json that does not decode is never written over.
#include "base/fleet/agent_inspector_model.h"
#include "base/agents/agent_test_support.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace {

// Checks what AgentInspectorModel shows and saves for one agent, or for one member of its team
// when a name is given with it. The text tests build agents in memory through inspectorAgent and
// compare plain strings. The history and saving tests instead write agent folders through
// agenttest::Rig, make a store from them and build the models from the store's agent. Saving goes
// through the store to mission.json, so those checks read the file back rather than the model,
// which keeps the agent it was given.
Agent inspectorAgent(std::optional<QString> kind, std::optional<QString> role, QStringList team, bool list = false)
{
    Mission m;
    m.title = "Radar";
    m.kind = std::move(kind);
    m.role = std::move(role);
    // A source of the mission's own, which shows up as "r/rust" when there is no team to name
    // instead.
    m.sources.reddit = {"rust"};
    // Without names, satellites stays unset unless `list` asks for a list that is present but
    // empty. The two are different values in a Mission, and the texts must treat both as having no
    // team.
    if (!team.isEmpty() || list) {
        QList<Mission::Satellite> sats;
        for (const QString& n : team) {
            Mission::Satellite s;
            s.name = n;
            s.sources.web = {"https://lobste.rs/t/rust"};
            sats.append(s);
        }
        m.satellites = sats;
    }
    return Agent{"radar", Agent::defaultIcon, {}, {}, m};
}

} // namespace

TEST(AgentInspectorModel, TitleRoleAndReads)
{
    struct Case {
        const char* name;
        AgentInspectorModel model;
        const char* title;
        const char* role;
        const char* reads;
        const char* symbol;
    };
    const Agent team = inspectorAgent(std::nullopt, std::nullopt, {"scout", "critic"});
    // A member's name decides first, even one the team lacks: "nobody" is still a team agent, but
    // with no sources to find it reads as the team. Without a name, a non-empty role makes an
    // officer; an empty role counts as none, so the kind "watch" decides. Next a team with members
    // makes a lead, and the rest are plain agents. The two-person symbol goes with a lead or
    // officer who has members. With a team, reads lists its members and not the mission's own
    // r/rust.
    const Case cases[] = {
        {"a team agent",
         {team, QString("scout")},
         "scout",
         "Team agent \u00B7 pulls its own sources; the lead writes the report",
         "lobste.rs",
         "person.fill"},
        {"a member no one has",
         {team, QString("nobody")},
         "nobody",
         "Team agent \u00B7 pulls its own sources; the lead writes the report",
         "scout, critic (its team)",
         "person.fill"},
        {"the lead of a team",
         {team, std::nullopt},
         "lead",
         "Lead \u00B7 writes one report from the team's pulls",
         "scout, critic (its team)",
         "person.2.fill"},
        {"an officer",
         {inspectorAgent(std::nullopt, QString("CTO"), {"scout"}), std::nullopt},
         "CTO",
         "Officer \u00B7 CTO, reports to you",
         "scout (its team)",
         "person.2.fill"},
        {"an empty role",
         {inspectorAgent(QString("watch"), QString(""), {}), std::nullopt},
         "watcher",
         "Watcher \u00B7 checks until the condition is met",
         "r/rust",
         "person.fill"},
        {"a heartbeat",
         {inspectorAgent(QString("heartbeat"), std::nullopt, {}), std::nullopt},
         "heartbeat",
         "Heartbeat \u00B7 one tiny ping to check Claude answers",
         "r/rust",
         "person.fill"},
        {"an empty team list",
         {inspectorAgent(std::nullopt, std::nullopt, {}, true), std::nullopt},
         "agent",
         "Agent \u00B7 pulls and reports",
         "r/rust",
         "person.fill"},
        {"no mission",
         {Agent{"news", {}, {}, {}, std::nullopt}, std::nullopt},
         "agent",
         "Agent \u00B7 pulls and reports",
         "the web",
         "person.fill"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model.title(), c.title) << c.name;
        EXPECT_EQ(c.model.role(), QString::fromUtf8(c.role)) << c.name;
        EXPECT_EQ(c.model.reads(), c.reads) << c.name;
        EXPECT_EQ(c.model.symbol(), c.symbol) << c.name;
    }
    EXPECT_EQ(AgentInspectorModel({team, std::nullopt}).subtitle("Pim"), "in Radar");
    // The agent named "chat" shows the name passed in; another agent without a mission shows its
    // own name with each word capitalised.
    EXPECT_EQ(AgentInspectorModel({Agent{"chat", {}, {}, {}, std::nullopt}, std::nullopt}).displayName("Pim"), "Pim");
    EXPECT_EQ(AgentInspectorModel({Agent{"daily news", {}, {}, {}, std::nullopt}, std::nullopt}).displayName("Pim"),
              "Daily News");
}

TEST(AgentInspectorModel, Tools)
{
    struct Case {
        std::optional<QByteArray> json;
        const char* tools;
    };
    // Absent, undecodable and non-object files all give "none", as do empty lists. Names under
    // "mcp" get the app name in brackets after them. In the last row a string in place of a list
    // is not taken as one tool, and a single number among the mcp names drops the whole list,
    // "mail" included.
    const Case cases[] = {
        {std::nullopt, "none"},
        {QByteArray("not json"), "none"},
        {QByteArray("[1]"), "none"},
        {QByteArray(R"({"tools": [], "mcp": []})"), "none"},
        {QByteArray(R"({"tools": ["Read", "WebFetch"]})"), "Read, WebFetch"},
        {QByteArray(R"({"tools": ["Read"], "mcp": ["calendar"]})"), "Read, calendar (Zephle)"},
        {QByteArray(R"({"tools": "Read", "mcp": ["mail", 3]})"), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentInspectorModel::tools(c.json, "Zephle"), c.tools) << c.json.value_or("absent").constData();
}

TEST(AgentInspectorModel, HistoryOverItsOwnRuns)
{
    agenttest::Rig rig;
    rig.agent("radar", "# A\n",
              {{"mission.json", R"({"title": "Radar", "brief": "b", "sources": {"reddit": [], "web": []},
                                  "satellites": [{"name": "scout", "sources": {"reddit": [], "web": []}}]})"}});
    // `more` is taken by value so the files each pull needs can be added to it; a case passes just
    // what sets it apart.
    const auto pull = [&](const QString& id, agenttest::Files more) {
        more.insert("kind", "pull\n");
        more.insert("status", "done\n");
        more.insert("input.md", "Pull\n");
        rig.run("radar", id, more);
    };
    // One run costs 1000 + 200 = 1200 tokens, or $0.25.
    const QByteArray meta = R"({"total_cost_usd": 0.25, "usage": {"input_tokens": 1000, "output_tokens": 200}})";
    pull("20261214-090000", {{"meta.json", meta}});
    pull("20261213-090000", {{"meta.json", meta}});
    // The name is stored with a newline after it and still has to match "scout".
    pull("20261215-080000", {{"satellite", "scout\n"}, {"meta.json", meta}});
    pull("20261215-070000", {{"satellite", ""}}); // counts for nobody
    // Names match by exact case, so this run is not scout's; having a member's name, it is not the
    // lead's either.
    pull("20261212-090000", {{"satellite", "Scout"}});
    auto store = rig.make();
    const Agent agent = *store->agentNamed("radar");
    // Fixed so the wording can be checked: the lead's newest run, 14 December at 09:00, is
    // yesterday, and scout's, at 08:00 the same day, is 1 hour ago.
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));

    const AgentInspectorModel lead{agent, std::nullopt}, scout{agent, QString("scout")};
    // The lead owns just the runs with no satellite file, the first two.
    EXPECT_EQ(lead.runs(store->pulls(agent)).size(), 2);
    // The last argument picks the unit of fuel: true gives tokens, here 2 x 1200 shown as 2.4k,
    // and false gives dollars.
    EXPECT_EQ(AgentInspectorModel::history(lead.runs(store->pulls(agent)), now, true),
              QString::fromUtf8("2 runs \u00B7 last yesterday \u00B7 fuel 2.4k tokens"));
    EXPECT_EQ(AgentInspectorModel::history(scout.runs(store->pulls(agent)), now, false),
              QString::fromUtf8("1 runs \u00B7 last 1 hour ago \u00B7 fuel $0.25 at API prices"));
    EXPECT_EQ(AgentInspectorModel::history({}, now, true),
              QString::fromUtf8("0 runs \u00B7 last never \u00B7 fuel 0 tokens"));
    EXPECT_EQ(AgentInspectorModel::history({}, now, false),
              QString::fromUtf8("0 runs \u00B7 last never \u00B7 fuel $0.00 at API prices"));
    ::Run odd;
    // The time of a run is read from its id. One that is not a date still counts as a run, but
    // gives no last time.
    odd.id = "not-a-date";
    EXPECT_EQ(AgentInspectorModel::history({odd}, now, true),
              QString::fromUtf8("1 runs \u00B7 last never \u00B7 fuel 0 tokens"));
}

TEST(AgentInspectorModel, PicksAreWrittenOntoTheMissionAsItIsThen)
{
    agenttest::Rig rig;
    const QString file = rig.home() + "/radar/mission.json";
    rig.agent(
        "radar", "# A\n",
        {{"mission.json", R"({"title": "Radar", "brief": "b", "model": "opus", "sources": {"reddit": [], "web": []},
                                  "satellites": [{"name": "scout", "model": "haiku", "sources": {"reddit": [], "web": []}}]})"}});
    auto store = rig.make();
    // Both models take the agent as it is now, with the title "Radar" and the model "opus". The
    // file changes below without them, which is what lets the test tell a merge from writing an
    // old copy back.
    const AgentInspectorModel lead{*store->agentNamed("radar"), std::nullopt};
    const AgentInspectorModel scout{*store->agentNamed("radar"), QString("scout")};

    // The stored values again write nothing.
    const QByteArray before = support::readAll(file);
    // The picks are the model, then the effort. An empty string stands for the default, so it
    // equals the effort missing from the file and there is nothing to save.
    EXPECT_FALSE(lead.save(*store, {QString("opus"), QString("")}));
    // Comparing bytes also catches a rewrite that keeps the values but changes the layout.
    EXPECT_EQ(support::readAll(file), before);

    // Someone renames the mission while the inspector is open; the picks keep the new title.
    agenttest::write(file, R"({"title": "Renamed", "brief": "b", "model": "opus", "sources": {"reddit": [], "web": []},
                             "satellites": [{"name": "scout", "model": "haiku", "sources": {"reddit": [], "web": []}}]})");
    // Here both differ from the file: the empty pick removes "opus" and "high" adds an effort.
    EXPECT_TRUE(lead.save(*store, {QString(""), QString("high")}));
    auto saved = Mission::decode(support::readAll(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, "Renamed");
    EXPECT_EQ(saved->model, std::nullopt) << "the default pick removes the model";
    EXPECT_EQ(saved->effort, "high") << "the second pick does not undo the first";
    // A member's pick goes into its own entry in satellites, not into the mission's model.
    EXPECT_TRUE(scout.save(*store, {QString("sonnet"), std::nullopt}));
    saved = Mission::decode(support::readAll(file));
    EXPECT_EQ(saved->satellites->first().model, "sonnet");
    // Scout's model was built while the mission still had "opus"; had it saved that copy, "opus"
    // would be back.
    EXPECT_EQ(saved->model, std::nullopt);

    // A file that no longer decodes is left as the user wrote it.
    agenttest::write(file, "{ \"title\": \"half");
    // With no mission to put the pick into, save reports false, and the half-typed text has to
    // stay byte for byte.
    EXPECT_FALSE(lead.save(*store, {QString("opus"), std::nullopt}));
    EXPECT_EQ(support::readAll(file), QByteArray("{ \"title\": \"half"));
}
