// The run list's rules over run folders read by a real store: grouping by batch (no batch,
// empty batch files, several lead runs, members of other teams, a member joining a lead run's
// batch), the entries in team and solo lists, the open state over the toggled set, who wrote a
// run, and the reply that turns into a side-chat message.
#include "base/agent_window/run_groups.h"
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_test_support.h"
#include "platform/defaults.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using agenttest::Files;

namespace {

// The named satellites are what make a mission a team here; soloMission has no such list, and a
// mission with an empty one counts as solo too.
const QByteArray teamMission = R"({"title": "Scouting", "satellites": [{"name": "scout"}, {"name": "critic"}]})";
const QByteArray soloMission = R"({"title": "Solo"})";

// One run folder: its id and the files that decide its group. A null optional leaves the
// file out; an empty one writes an empty file.
struct RunSpec {
    // Also the folder's name. The date form makes a later run sort after an earlier one, which the
    // newest-first expectations rest on.
    QString id;
    std::optional<QByteArray> batch;
    std::optional<QByteArray> satellite;
    // Tables fill these fields by position and stop early when the defaults will do, so a field
    // added further up would shift each row's values.
    QByteArray status = "done";
    QByteArray kind = "pull";
};

// Writes a mission and its runs to disk and lets a real store read them back, so a test covers the
// file reading together with the rule. The store is declared after the rig and is therefore
// destroyed before it.
struct GroupRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    Agent agent;

    // All files are written before the store is made. The keys of more are paths below the runs
    // folder, such as "20260101-080000/heartbeat".
    GroupRig(const QList<RunSpec>& runs, const QByteArray& mission = teamMission, const Files& more = {})
    {
        rig.agent("mission-t", "# t\n", {{"mission.json", mission}});
        for (const RunSpec& r : runs) {
            // Status and kind end in a newline, so "working\n" has to be read as working for the
            // entry tests to hold.
            Files f{{"input.md", "go\n"}, {"status", r.status + '\n'}, {"kind", r.kind + '\n'}};
            // Tests whether the optional is set, not whether it holds text. An empty value still
            // creates the file, and for satellite that is the difference between a member's pull
            // and a lead run.
            if (r.batch)
                f.insert("batch", *r.batch);
            if (r.satellite)
                f.insert("satellite", *r.satellite);
            rig.run("mission-t", r.id, f);
        }
        for (auto it = more.begin(); it != more.end(); ++it)
            rig.file("mission-t/runs/" + it.key(), it.value());
        store = rig.make();
        // If the store doesn't find the mission, the test goes on with a default Agent and fails
        // in its expectations instead of reading an empty optional.
        agent = store->agentNamed("mission-t").value_or(Agent{});
    }
    QList<::Run> pulls() const { return store->pulls(agent); }
};

// "key: report | pull, pull" for each group, so a table can state a whole grouping.
QStringList describe(const QList<RunGroups::TeamGroup>& groups)
{
    QStringList out;
    // A group without a report prints "-", and one without members ends right after the bar: a
    // lone lead run reads "20260101-080000: 20260101-080000 | ".
    for (const RunGroups::TeamGroup& g : groups)
        out.append(g.id + ": " + (g.report ? g.report->id : QString("-")) + " | " + agenttest::ids(g.pulls).join(", "));
    return out;
}

// A run's group key is its trimmed batch, or its own id when the batch is missing or blank. Within
// a group a run without a satellite file is the lead's and can be the report, while a run with
// one, even an empty one, is a member's pull.
TEST(TeamGroups, GroupsRunFoldersByBatch)
{
    struct Case {
        const char* name;
        QList<RunSpec> runs;
        QStringList want;
    };
    // With two lead runs in b1, at 08:10 and 09:00, the later is the report and the earlier
    // appears nowhere, not even among the pulls. In the interleaved case b comes first because its
    // newest run is from 11:00 and a's is from 10:00, although a began earlier.
    const Case cases[] = {
        {"no batch files: every run is its own group, newest first",
         {{"20260101-080000", {}, {}}, {"20260102-080000", {}, "scout"}},
         {"20260102-080000: - | 20260102-080000", "20260101-080000: 20260101-080000 | "}},
        {"one batch: members newest first, the lead's run as report",
         {{"20260101-080000", "b1", "scout"}, {"20260101-080100", "b1", "critic"}, {"20260101-081000", "b1", {}}},
         {"b1: 20260101-081000 | 20260101-080100, 20260101-080000"}},
        {"the batch file is trimmed",
         {{"20260101-080000", "  b1\n", "scout"}, {"20260101-081000", "b1", {}}},
         {"b1: 20260101-081000 | 20260101-080000"}},
        {"two lead runs in one batch: the newer one is the report",
         {{"20260101-080000", "b1", "scout"}, {"20260101-081000", "b1", {}}, {"20260101-090000", "b1", {}}},
         {"b1: 20260101-090000 | 20260101-080000"}},
        {"empty batch files name no batch: each run keeps its own group",
         {{"20260101-080000", "", {}}, {"20260102-080000", "\n", "scout"}, {"20260103-080000", "", {}}},
         {"20260103-080000: 20260103-080000 | ", "20260102-080000: - | 20260102-080000",
          "20260101-080000: 20260101-080000 | "}},
        {"a satellite outside the team still counts as a member's pull",
         {{"20260101-080000", "b1", "stranger"}, {"20260101-080500", "b1", "scout"}, {"20260101-090000", "b1", {}}},
         {"b1: 20260101-090000 | 20260101-080500, 20260101-080000"}},
        {"an empty satellite file is a member's pull",
         {{"20260101-080000", "b1", ""}, {"20260101-090000", "b1", {}}},
         {"b1: 20260101-090000 | 20260101-080000"}},
        {"a member naming a lead run's id as batch joins that run's group",
         {{"20260101-080000", {}, {}}, {"20260101-080500", "20260101-080000", "scout"}},
         {"20260101-080000: 20260101-080000 | 20260101-080500"}},
        {"interleaved batches keep the order of their newest runs",
         {{"20260101-080000", "a", "scout"},
          {"20260101-090000", "b", "scout"},
          {"20260101-100000", "a", {}},
          {"20260101-110000", "b", "critic"}},
         {"b: - | 20260101-110000, 20260101-090000", "a: 20260101-100000 | 20260101-080000"}},
        {"chat runs and runs without a kind are not listed",
         {{"20260101-080000", "b1", {}, "done", "chat"}, {"20260101-090000", "b1", "scout"}},
         {"b1: - | 20260101-090000"}},
    };
    for (const Case& c : cases) {
        // A fresh rig for each row keeps the folders of one case out of the next. The rows list
        // their runs oldest first, so the newest-first order has to come from the code under test.
        GroupRig g(c.runs);
        EXPECT_EQ(describe(RunGroups::teamGroups(g.pulls())), c.want) << c.name;
    }
}

// In a team each group becomes one entry: live while it has no report or the report is still
// working, a card afterwards. The members' own status doesn't decide it. In a solo mission each
// run is a card, whatever its batch or status.
TEST(RunListEntries, TeamBatchesAreLiveUntilTheirReportEndsAndSoloRunsAreAlwaysCards)
{
    using K = RunGroups::Entry::Kind;
    struct Want {
        K kind;
        // For a team this is the group's key, such as "old"; for a solo card it is the run's id,
        // even when the run has a batch file.
        QString id;
    };
    struct Case {
        const char* name;
        QByteArray mission;
        QList<RunSpec> runs;
        QList<Want> want;
    };
    // In the first row "new" has only a member's run and "mid" has a lead run still working, so
    // both are live. The lead run of "old" is done, which makes it a report. The groups stay
    // newest first across both kinds.
    const Case cases[] = {
        {"members without a report, then a report still working, then a finished one",
         teamMission,
         {{"20260101-080000", "old", "scout"},
          {"20260101-090000", "old", {}, "done"},
          {"20260102-080000", "mid", "scout"},
          {"20260102-090000", "mid", {}, "working"},
          {"20260103-080000", "new", "scout", "working"}},
         {{K::live, "new"}, {K::live, "mid"}, {K::report, "old"}}},
        {"a group that never got a report stays live after its members ended",
         teamMission,
         {{"20260101-080000", "b", "scout", "done"}, {"20260101-080100", "b", "critic", "died"}},
         {{K::live, "b"}}},
        {"a run with neither batch nor satellite in a team is a card of its own",
         teamMission,
         {{"20260101-080000", {}, {}, "done"}},
         {{K::report, "20260101-080000"}}},
        {"a solo mission shows every run as a card, also while it works",
         soloMission,
         {{"20260101-080000", "b", "scout", "done"}, {"20260101-090000", {}, {}, "working"}},
         {{K::report, "20260101-090000"}, {K::report, "20260101-080000"}}},
        {"a mission with an empty team list is solo",
         R"({"title": "T", "satellites": []})",
         {{"20260101-080000", "b", {}, "working"}},
         {{K::report, "20260101-080000"}}},
    };
    for (const Case& c : cases) {
        GroupRig g(c.runs, c.mission);
        const QList<RunGroups::Entry> got = RunGroups::entries(g.agent, g.pulls());
        // Stops the test before the loop can index past the end of the wanted list.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << c.name << " #" << i;
            EXPECT_EQ(got[i].id, c.want[i].id) << c.name << " #" << i;
            // Entries are numbered from 0 at the newest, across live groups and cards alike.
            EXPECT_EQ(got[i].number, i) << c.name;
        }
    }
    // A solo card carries no members; a team card carries its batch's pulls.
    GroupRig team({{"20260101-080000", "b", "scout"}, {"20260101-090000", "b", {}}});
    const auto e = RunGroups::entries(team.agent, team.pulls());
    ASSERT_EQ(e.size(), 1);
    // Has to hold before the report is dereferenced below.
    ASSERT_TRUE(e[0].report);
    EXPECT_EQ(e[0].report->id, "20260101-090000");
    EXPECT_EQ(agenttest::ids(e[0].pulls), QStringList{"20260101-080000"});
}

// Only the kind "watch" gets the words for checks. Orbit, task and a mission without a kind share
// the words for pulls.
TEST(RunListEmptyState, WordsFollowTheMissionKind)
{
    struct Case {
        QByteArray mission;
        QString want;
    };
    const Case cases[] = {
        {R"({"title": "W", "kind": "watch"})", RunGroups::noChecks},
        {R"({"title": "O", "kind": "orbit"})", RunGroups::noPulls},
        {R"({"title": "N"})", RunGroups::noPulls},
        {R"({"title": "T", "kind": "task"})", RunGroups::noPulls},
    };
    for (const Case& c : cases) {
        // No runs are written, so the text can depend on the mission alone. Comparing with the
        // constants lets the wording change without touching this test.
        GroupRig g({}, c.mission);
        EXPECT_TRUE(g.pulls().isEmpty());
        EXPECT_EQ(RunGroups::emptyText(g.agent), c.want) << c.mission.constData();
    }
}

// The member order matters: the settings file needs the directory's path, and the state is given a
// pointer to defaults, so defaults must be built before the state and outlive it.
struct StateRig {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("com.example.runs"), dir.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
};

::Run run(const QString& id, const QString& dir = QString())
{
    ::Run r;
    r.id = id;
    // The run exists only in memory, so the path needs no folder behind it. Passing dir gives two
    // runs the same id in different places.
    r.dir = dir.isEmpty() ? "/nowhere/" + id : dir;
    r.status = "done";
    return r;
}

// A run is open when exactly one of two things is true: it is the newest, or its id is in the
// toggled set. The set therefore holds departures from the default, not the open runs.
TEST(OpenBinding, TheNewestIsOpenAndEachWriteFlipsTheOverride)
{
    StateRig s;
    // Inside a TEST body a plain Run would find the member function of testing::Test, so the type
    // needs its leading colons.
    const ::Run first = run("20260101-080000"), second = run("20260102-080000");
    struct Case {
        QSet<QString> toggled;
        bool newest;
        bool want;
    };
    // The newest run with its id in the set is closed, and an older one with its id in the set is
    // open. The last row holds another run's id, which leaves this one at its default.
    const Case cases[] = {
        {{}, true, true},
        {{}, false, false},
        {{"20260101-080000"}, true, false},
        {{"20260101-080000"}, false, true},
        {{"20260102-080000"}, false, false},
    };
    for (const Case& c : cases) {
        // Replaces the whole set, so no row inherits the toggles of the one before.
        s.state.setToggled(c.toggled);
        EXPECT_EQ(RunGroups::openBinding(s.state, c.newest, first).value(), c.want)
            << c.newest << " " << c.toggled.size();
    }

    s.state.setToggled({});
    // Not the newest, so it starts closed, and the first write adds its id and opens it.
    const auto open = RunGroups::openBinding(s.state, false, first);
    open.set(true);
    EXPECT_EQ(s.state.toggled(), QSet<QString>{first.id});
    EXPECT_TRUE(open.value());
    // The newest starts open, so closing it adds its id as well. Both ids are now in the set, one
    // for an open run and one for a closed run.
    RunGroups::openBinding(s.state, true, second).set(false);
    EXPECT_EQ(s.state.toggled(), (QSet<QString>{first.id, second.id}));
    // Whatever is written, a second write takes the override away again.
    open.set(true);
    EXPECT_EQ(s.state.toggled(), QSet<QString>{second.id});
    // True was just written, yet the run reads closed: the write removed its id and an older run
    // falls back to closed. The value passed to set() doesn't choose the state.
    EXPECT_FALSE(open.value());
    // The set is keyed by run id alone: another mission's run of the same name shares it.
    EXPECT_FALSE(RunGroups::openBinding(s.state, true, run(second.id, "/elsewhere/" + second.id)).value());
}

// The rules are tried in this order: satellite file, heartbeat file, kind "check", the mission's
// role, then "Lead" for a team and "Agent" for a solo mission.
TEST(RunAuthor, FirstMatchingRuleWins)
{
    struct Case {
        const char* name;
        QByteArray mission;
        RunSpec spec;
        Files files; // more files in the run folder
        QString want;
    };
    // Has both a role and a team, so the "CFO" row shows that the role comes before "Lead".
    const QByteArray officer = R"({"title": "O", "role": "CFO", "satellites": [{"name": "scout"}]})";
    // Rows overlap on purpose to show the order. The first run has a satellite file, a heartbeat
    // file and a mission with a role, and the satellite wins after trimming. The heartbeat run is
    // also of kind "check", and without the file it would be "Watcher".
    const Case cases[] = {
        {"the satellite file names the writer",
         officer,
         {"20260101-080000", {}, " scout \n"},
         {{"heartbeat", ""}},
         "scout"},
        {"an empty satellite file gives the empty name", officer, {"20260101-080000", {}, ""}, {}, ""},
        {"a heartbeat run", officer, {"20260101-080000", {}, {}, "done", "check"}, {{"heartbeat", ""}}, "Heartbeat"},
        {"a check run", officer, {"20260101-080000", {}, {}, "done", "check"}, {}, "Watcher"},
        {"the mission's role", officer, {"20260101-080000", {}, {}}, {}, "CFO"},
        {"an empty role falls through to the team",
         R"({"title": "T", "role": "", "satellites": [{"name": "a"}]})",
         {"20260101-080000", {}, {}},
         {},
         "Lead"},
        {"a team's lead", teamMission, {"20260101-080000", {}, {}}, {}, "Lead"},
        {"a solo agent", soloMission, {"20260101-080000", {}, {}}, {}, "Agent"},
    };
    for (const Case& c : cases) {
        Files more;
        for (auto it = c.files.begin(); it != c.files.end(); ++it)
            more.insert(c.spec.id + '/' + it.key(), it.value());
        GroupRig g({c.spec}, c.mission, more);
        const QList<::Run> runs = g.pulls();
        // Guards runs[0]. It also requires pulls() to list runs of kind "check", unlike chat runs.
        ASSERT_EQ(runs.size(), 1) << c.name;
        EXPECT_EQ(RunGroups::author(runs[0], g.agent), c.want) << c.name;
    }
}

Clock::Context usClock()
{
    // A fixed style and locale keep the labels the same on each machine. The time zone is the
    // system's own, so the expected 07:30 for the id 20260103-073000 holds only if the label keeps
    // the id's time unshifted.
    return Clock::Context{QStringLiteral("24"), QLocale(QLocale::English, QLocale::UnitedStates),
                          QTimeZone::systemTimeZone(), QDate(2026, 1, 3)};
}

// Both paths open the side chat and start from the same opening. An empty reply puts it into the
// composer for the user to finish; other text is appended to it and sent, and the composer is left
// alone.
TEST(ReplyTo, AnEmptyReplyOpensTheChatWithAnOpeningAndAnyOtherTextIsSent)
{
    struct Sent {
        QString agent, text;
    };
    struct Case {
        const char* name;
        QString id;
        QString text;
        QString wantMessage; // the composer afterwards
        QList<QString> wantSent;
    };
    const QString opening = "About your report of Jan 3, 2026, 07:30: ";
    // The single blank is sent as the opening plus " ", so the text is not trimmed before the test
    // for empty. "latest" can't be read as a date and stands in the opening as it is.
    const Case cases[] = {
        {"empty: only the opening goes into the composer", "20260103-073000", "", opening, {}},
        {"a blank reply is not empty: it is sent", "20260103-073000", " ", "typed", {opening + " "}},
        {"a quick reply is sent", "20260103-073000", "Only what changed", "typed", {opening + "Only what changed"}},
        {"an id that is not a date names the run by its id", "latest", "", "About your report of latest: ", {}},
    };
    for (const Case& c : cases) {
        StateRig s;
        // Both presets make a change visible: "typed" survives only if the composer was not
        // written, and the new-chat flag stays true only if nothing was sent.
        s.state.setMissionMessage("typed");
        s.state.setMissionNewChat(true);
        const Agent agent{"mission-t", Agent::defaultIcon, "", "/nowhere", Mission{}};
        QList<Sent> sent;
        RunGroups::replyTo(
            run(c.id), c.text, agent, s.state,
            [&sent](const Agent& a, const QString& t) {
                sent.append({a.name, t});
            },
            usClock());
        EXPECT_TRUE(s.state.missionChatOpen()) << c.name;
        EXPECT_EQ(s.state.missionMessage(), c.wantMessage) << c.name;
        ASSERT_EQ(sent.size(), c.wantSent.size()) << c.name;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].agent, "mission-t");
            EXPECT_EQ(sent[i].text, c.wantSent[i]) << c.name;
        }
        // Only a sent reply turns the side chat to the mission's latest conversation.
        EXPECT_EQ(s.state.missionNewChat(), c.wantSent.isEmpty()) << c.name;
    }
}

TEST(ReplyTo, TheLabelFollowsTheClockStyle)
{
    // Each copy changes one field of the shared clock, so the label's difference comes from that
    // field alone.
    Clock::Context twelve = usClock();
    twelve.style = "12";
    EXPECT_EQ(RunGroups::reportLabel(run("20260103-153000"), twelve), "Jan 3, 2026, 3:30 PM");
    Clock::Context german = usClock();
    // The style is still "24", so 15:30 stays while the locale changes the order of the date and
    // the month's name.
    german.locale = QLocale(QLocale::German, QLocale::Germany);
    EXPECT_EQ(RunGroups::reportLabel(run("20260103-153000"), german), "3. Jan. 2026, 15:30");
}

} // namespace
