/*
 * Writes agents and runs as small files into a throwaway home, lets a store read them, and checks
 * what the store works out from them: conversations, unread counts, worth, the latest report,
 * pause reasons and lookups. turn() and with() put together the files of one run, and a Rig places
 * them under an agent. The files must be there before make(), because the store answers from the
 * records it has read; a later change shows only after refresh(). Run ids have the form of a date
 * and time, so a higher id is a newer run, and the lists checked here come newest first.
 */
#include "agent_test_support.h"
#include "base/agents/agent_store.h"

#include <QFile>

using agenttest::Files;
using agenttest::ids;
using agenttest::names;
using agenttest::Rig;

namespace {

// Builds the files of one run. A null kind, resume or session leaves that file out altogether,
// which the store must tell apart from a file with content: a run without a kind file counts as a
// chat turn.
Files turn(const char* kind, const char* status = "done", std::optional<const char*> resume = std::nullopt,
           std::optional<const char*> session = std::nullopt)
{
    Files f{{"input.md", "q"}, {"status", status}};
    if (kind)
        f.insert("kind", kind);
    if (resume)
        f.insert("resume", *resume);
    if (session)
        f.insert("session_id", *session);
    return f;
}

// Adds files to a set, and on an equal name the one from `more` wins. The first set is taken by
// value, so the caller's own stays as it was.
Files with(Files f, const Files& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

// Flattens each conversation to "id:turn,turn", so one comparison covers the grouping, the ids and
// both orders.
QStringList conversationIds(const QList<Conversation>& list)
{
    QStringList out;
    for (const Conversation& c : list)
        out.append(c.id + ":" + ids(c.turns).join(','));
    return out;
}

} // namespace

TEST(StoreQueries, AnAgentWithoutRunsHasNothing)
{
    Rig rig;
    const auto store = rig.make();
    // Built by hand and never written to disk, so the store has no entry for it in its runs. Each
    // query has to give its empty answer for an unknown name instead of failing.
    Agent ghost{"ghost", Agent::defaultIcon, "", rig.home() + "/ghost", std::nullopt};
    EXPECT_TRUE(store->conversations(ghost).isEmpty());
    EXPECT_TRUE(store->pulls(ghost).isEmpty());
    EXPECT_EQ(store->unread(ghost), 0);
    EXPECT_FALSE(store->waiting(ghost));
    EXPECT_FALSE(store->working(ghost));
    EXPECT_EQ(store->worth(ghost), AgentStore::Worth{});
    EXPECT_FALSE(store->latest(ghost));
    EXPECT_EQ(store->pausedReason(ghost), "");
    EXPECT_FALSE(store->anyWorking());
    EXPECT_FALSE(store->chatAgent());
}

TEST(StoreQueries, PullsAndChatTurnsSplitByKind)
{
    Rig rig;
    rig.agent("a");
    // check, pull and report are the kinds that count as pulls. The match is case-sensitive, so
    // "Pull" lands among the chat turns, together with "board" and the run that has no kind file.
    const std::pair<const char*, const char*> runs[] = {
        {"20260101-000001", nullptr}, {"20260101-000002", "check"},  {"20260101-000003", "Pull"},
        {"20260101-000004", "pull"},  {"20260101-000005", "report"}, {"20260101-000006", "board"},
    };
    for (const auto& [id, kind] : runs)
        rig.run("a", id, turn(kind));
    const auto store = rig.make();
    const Agent a = store->agents()[0];
    EXPECT_EQ(ids(store->pulls(a)), (QStringList{"20260101-000005", "20260101-000004", "20260101-000002"}));
    // These turns name no session, so they can't be grouped and each becomes its own conversation.
    // Joining the turns again leaves just the split by kind to compare.
    QStringList chatTurns;
    for (const Conversation& c : store->conversations(a))
        chatTurns += ids(c.turns);
    EXPECT_EQ(chatTurns, (QStringList{"20260101-000006", "20260101-000003", "20260101-000001"}));
}

TEST(StoreQueries, ConversationsGroupTurnsBySession)
{
    Rig rig;
    rig.agent("chat");
    // A starts S1; B resumes S1 and reports S2; C resumes S2 (started by a resumed turn).
    rig.run("chat", "20260101-000001", turn("chat", "done", std::nullopt, "S1"));
    // Resuming S1 puts this turn into the first one's conversation. The S2 it reports starts
    // nothing, because only an unresumed turn can open a conversation for others to join.
    rig.run("chat", "20260101-000002", turn("chat", "done", "S1", "S2"));
    rig.run("chat", "20260101-000003", turn("chat", "done", "S2"));
    // T is resumed without any unresumed turn having started it.
    rig.run("chat", "20260101-000004", turn("chat", "done", "T"));
    // Neither resume nor session; a session nobody resumes.
    rig.run("chat", "20260101-000005", turn("chat"));
    rig.run("chat", "20260101-000006", turn("chat", "done", std::nullopt, "LONE"));
    // Two unresumed turns with the same session: resuming turns join the later one.
    rig.run("chat", "20260101-000007", turn("chat", "done", std::nullopt, "DUP"));
    rig.run("chat", "20260101-000008", turn("chat", "done", std::nullopt, "DUP"));
    rig.run("chat", "20260101-000009", turn("chat", "working", "DUP"));
    // A pull never joins a conversation.
    rig.run("chat", "20260101-000010", turn("pull", "done", "S1"));
    const auto store = rig.make();
    const auto list = store->conversations(*store->chatAgent());
    // A conversation opened by an unresumed turn has that turn's run id. One made only of resuming
    // turns has the session they resume, hence "T" and "S2". Conversations run from newest to
    // oldest, but the turns inside one run from oldest to newest, as in 000008,000009.
    EXPECT_EQ(conversationIds(list), (QStringList{
                                         "20260101-000008:20260101-000008,20260101-000009",
                                         "20260101-000007:20260101-000007",
                                         "20260101-000006:20260101-000006",
                                         "20260101-000005:20260101-000005",
                                         "T:20260101-000004",
                                         "S2:20260101-000003",
                                         "20260101-000001:20260101-000001,20260101-000002",
                                     }));
    // Its last turn, 000009, is the one run written as working.
    EXPECT_TRUE(list[0].working());
    EXPECT_FALSE(list[6].working());
}

TEST(StoreQueries, ConversationViews)
{
    Rig rig;
    rig.agent("chat");
    // Pairs the kind of a conversation's first turn with the channel it must show. Kinds without a
    // channel of their own, and a missing kind, come out as "Mac".
    const std::pair<const char*, const char*> channels[] = {
        {"phone", "Phone"}, {"telegram", "Telegram"}, {"voice", "Talk"},
        {"chat", "Mac"},    {"board", "Mac"},         {nullptr, "Mac"},
    };
    int n = 0;
    for (const auto& [kind, want] : channels) {
        // Pads to two digits, so n = 9 gives 20260101-000009 and n = 10 gives 20260101-000010.
        // Without the zeros the ids would not sort by age.
        const QString first = QString("20260101-0000%1").arg(n++, 2, 10, QChar('0'));
        const QString second = QString("20260101-0000%1").arg(n++, 2, 10, QChar('0'));
        rig.run("chat", first, turn(kind, "done", std::nullopt, qPrintable("S" + first)));
        // The second turn is a voice turn in each pair. If the channel came from the last turn,
        // all six would read "Talk".
        rig.run("chat", second, turn("voice", "done", qPrintable("S" + first)));
    }
    const auto store = rig.make();
    const auto list = store->conversations(*store->chatAgent());
    ASSERT_EQ(list.size(), 6);
    for (qsizetype i = 0; i < 6; ++i) // newest first, so the table runs backwards
        EXPECT_EQ(list[5 - i].channel(), channels[i].second) << i;
    // A conversation without turns must answer too, without reaching for a first or last turn.
    EXPECT_EQ(Conversation{}.channel(), "Mac");
    EXPECT_FALSE(Conversation{}.working());
    EXPECT_FALSE(Conversation{}.agenda());
    EXPECT_TRUE(Conversation{}.attendees().isEmpty());

    // Working is about the last turn only; waiting about any finished unseen turn.
    Rig w;
    w.agent("chat");
    w.run("chat", "20260101-000001", turn("chat", "working", std::nullopt, "S"));
    w.run("chat", "20260101-000002", with(turn("chat", "done", "S"), {{"seen", ""}}));
    const auto s = w.make();
    // The older turn still works and the newer one is finished and seen. So the conversation is
    // neither working, by its last turn, nor waiting, as no finished turn is unseen.
    const Conversation c = s->conversations(*s->chatAgent())[0];
    EXPECT_FALSE(c.working());
    EXPECT_FALSE(c.waiting());
    // The agent counts as working through any of its runs, so the older turn is enough here.
    EXPECT_TRUE(s->working(*s->chatAgent()));
}

TEST(StoreQueries, MeetingAttendeesAndAgenda)
{
    struct Case {
        std::optional<QByteArray> attendees, agenda;
        QStringList wantAttendees;
        std::optional<QString> wantAgenda;
    };
    // Attendees are trimmed as a whole first and then split at comma plus space, with empty parts
    // dropped. So ", , Ann, Bo, " becomes ", , Ann, Bo," and gives "Ann" and "Bo,", while the
    // double space before Cy leaves " Cy". An empty agenda file gives an empty text; a missing
    // one, or bytes that aren't valid UTF-8, give none.
    const Case cases[] = {
        {QByteArray("Ann, Bob,  Cy\n"), QByteArray(" Budget \n"), {"Ann", "Bob", " Cy"}, QString("Budget")},
        {QByteArray("Ann,Bob"), QByteArray(""), {"Ann,Bob"}, QString("")},
        {QByteArray(", , Ann, Bo, "), std::nullopt, {"Ann", "Bo,"}, std::nullopt},
        {std::nullopt, QByteArray("\xff"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.agent("chat");
        Files f = turn("board");
        if (c.attendees)
            f.insert("attendees", *c.attendees);
        if (c.agenda)
            f.insert("agenda", *c.agenda);
        rig.run("chat", "20260101-000001", f);
        const auto store = rig.make();
        const Conversation meeting = store->conversations(*store->chatAgent())[0];
        EXPECT_EQ(meeting.attendees(), c.wantAttendees);
        EXPECT_EQ(meeting.agenda(), c.wantAgenda);
    }
}

TEST(StoreQueries, UnreadCountsAndTheUnreadList)
{
    Rig rig;
    rig.agent("chat");
    rig.agent("mission-news", "# N\n", {{"mission.json", R"({"title": "Daily News"})"}});
    rig.agent("mission-old", "# O\n", {{"mission.json", R"({"title": "Old"})"}, {"archived", "1.0"}});
    rig.agent("guide", "# G\n", {{"agent.json", R"({"hidden": true})"}});
    rig.agent("helper-bot");
    rig.run("chat", "20260101-000003", turn("chat"));
    rig.run("chat", "20260101-000001", with(turn("chat"), {{"seen", ""}}));
    rig.run("chat", "20260101-000002", turn("chat", "working"));
    // The only run of this mission that counts as unread: the next one was made by a satellite,
    // and the one after ended in an error.
    rig.run("mission-news", "20260101-000005", turn("pull"));
    rig.run("mission-news", "20260101-000006", with(turn("pull"), {{"satellite", "scout"}}));
    rig.run("mission-news", "20260101-000004", turn("report", "error"));
    rig.run("mission-old", "20260101-000007", turn("pull"));
    // Finished and unseen, but its agent is hidden, so the unread list leaves it out.
    rig.run("guide", "20260101-000008", turn("chat"));
    rig.run("helper-bot", "20260101-000009", turn("chat"));
    rig.run("orphan", "20260101-000010", turn("chat")); // runs without an agent are not listed
    const auto store = rig.make();

    const Agent news = *store->agentNamed("mission-news");
    EXPECT_EQ(store->unread(news), 1);
    EXPECT_TRUE(store->waiting(news));
    EXPECT_EQ(store->unread(*store->agentNamed("mission-old")), 1); // no archive filter per agent

    QStringList got;
    for (const auto& u : store->unreadRuns())
        got.append(u.agent + "|" + u.title + "|" + u.run.id);
    // Sorted by run id across agents, not grouped by agent. A mission shows its title, a plain
    // agent its capitalized name, and the chat agent goes by Pim.
    EXPECT_EQ(got, (QStringList{"helper-bot|Helper-Bot|20260101-000009", "mission-news|Daily News|20260101-000005",
                                "chat|Pim|20260101-000003"}));
    // The entry's id is the path of the run's folder, not the bare run id.
    EXPECT_EQ(store->unreadRuns()[0].id(), rig.runDir("helper-bot", "20260101-000009"));

    // An agent whose only unseen finished run is a team agent's: waiting, yet nothing unread.
    Rig team;
    team.agent("mission-t", "# T\n", {{"mission.json", R"({"title": "T"})"}});
    team.run("mission-t", "20260101-000001", with(turn("pull"), {{"satellite", "scout"}}));
    const auto s = team.make();
    const Agent t = *s->agentNamed("mission-t");
    EXPECT_TRUE(s->waiting(t));
    EXPECT_EQ(s->unread(t), 0);
    EXPECT_TRUE(s->unreadRuns().isEmpty());

    // An undecodable mission is listed as a plain agent, so its runs carry the agent's name.
    Rig broken;
    // The title is a number where text is needed, which makes the whole mission undecodable.
    broken.agent("mission-x", "# X\n", {{"mission.json", R"({"title": 1})"}});
    broken.run("mission-x", "20260101-000001", turn("pull"));
    const auto b = broken.make();
    ASSERT_EQ(b->unreadRuns().size(), 1);
    EXPECT_EQ(b->unreadRuns()[0].title, "Mission-X");
}

// Who made a run is part of its record: read when the record is read, so the unread counts
// every publish asks for open no file, and read again when the run's files change.
TEST(StoreQueries, WhoMadeARunIsReadWithItsRecord)
{
    Rig rig;
    rig.agent("mission-t", "# T\n", {{"mission.json", R"({"title": "T", "satellites": [{"name": "scout"}]})"}});
    rig.run("mission-t", "20260101-000001", turn("pull"));
    const QString member = rig.run("mission-t", "20260101-000002", turn("pull", "working"));
    const auto store = rig.make();
    const Agent t = *store->agentNamed("mission-t");
    // The second run is still working, so only the first one counts.
    EXPECT_EQ(store->unread(t), 1);

    // The working run turns out a member's and ends: its record is read again.
    ASSERT_TRUE(QFile::remove(member + "/status"));
    // Writes into the folder that already exists, so the kind and input files from before stay.
    // The line break after the name must not end up in satellite().
    rig.run("mission-t", "20260101-000002", {{"satellite", "scout\n"}, {"status", "done"}});
    store->refresh();
    // Two runs are finished and unseen now, but one is a member's. With the old record kept, this
    // would be 2.
    EXPECT_EQ(store->unread(t), 1);
    ASSERT_EQ(store->unreadRuns().size(), 1);
    EXPECT_EQ(store->unreadRuns()[0].run.id, "20260101-000001");
    const QList<::Run> runs = store->runs().value("mission-t");
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].satellite(), QString("scout"));
    EXPECT_EQ(runs[1].satellite(), std::nullopt);

    // A finished run's record stands: the file is not opened again per question.
    ASSERT_TRUE(QFile::remove(member + "/satellite"));
    store->refresh();
    // Had the refresh read the record again, the run would have lost its maker and the count would
    // be 2.
    EXPECT_EQ(store->unread(t), 1);
    EXPECT_EQ(store->runs().value("mission-t")[0].satellite(), QString("scout"));
}

TEST(StoreQueries, WorthCountsLeadReportsAndCostsEveryPull)
{
    Rig rig;
    rig.agent("mission-t", "# T\n", {{"mission.json", R"({"title": "T", "satellites": [{"name": "scout"}]})"}});
    const QByteArray meta = R"({"total_cost_usd": 0.5, "usage": {"input_tokens": 10, "output_tokens": 2}})";
    // The line break after the rating must not keep it from matching "useful".
    rig.run("mission-t", "20260101-000001",
            with(turn("report"), {{"meta.json", meta}, {"seen", ""}, {"rating", "useful\n"}}));
    rig.run("mission-t", "20260101-000002", with(turn("pull"), {{"meta.json", meta}, {"rating", "not"}}));
    // A rating that is neither "useful" nor "not" leaves both counters alone; the run still counts
    // as a report.
    rig.run("mission-t", "20260101-000003", with(turn("pull"), {{"meta.json", meta}, {"rating", "meh"}}));
    // Member runs add to cost and tokens only. Their three "useful" ratings must not reach the
    // useful count.
    for (const char* id : {"20260101-000004", "20260101-000005", "20260101-000006"})
        rig.run("mission-t", id,
                with(turn("pull"), {{"meta.json", meta}, {"satellite", "scout"}, {"rating", "useful"}}));
    // Still working, so it is no report yet, but its cost counts already. It has no usage, so it
    // adds no tokens.
    rig.run("mission-t", "20260101-000007",
            with(turn("report", "working"), {{"meta.json", R"({"total_cost_usd": 1})"}}));
    rig.run("mission-t", "20260101-000008", with(turn("report"), {{"meta.json", "not json"}}));
    rig.run("mission-t", "20260101-000009", with(turn("chat"), {{"meta.json", meta}}));
    const auto store = rig.make();
    const AgentStore::Worth w = store->worth(*store->agentNamed("mission-t"));
    // Runs 1, 2, 3 and 8: finished pulls made by the lead itself. Run 8 is among them although its
    // meta.json can't be read.
    EXPECT_EQ(w.reports, 4);
    EXPECT_EQ(w.read, 1);
    EXPECT_EQ(w.useful, 1);
    EXPECT_EQ(w.notUseful, 1);
    // Runs 1 to 6 at 0.5 each plus 1 for the working run make 4. The unreadable meta adds nothing,
    // and the chat turn is left out although it has a cost.
    EXPECT_DOUBLE_EQ(w.cost, 0.5 * 6 + 1);
    // 10 input and 2 output tokens for each of the same six runs, 72 in all.
    EXPECT_EQ(w.tokens, 12 * 6);
}

TEST(StoreQueries, LatestPicksTheRunThatStandsForTheMission)
{
    struct RunSpec {
        const char* id;
        const char* kind;
        const char* status;
        // Whether the run gets a result.md. A run without one can't stand for the mission, even
        // when it is done.
        bool result;
        bool satellite;
    };
    struct Case {
        const char* name;
        bool team;
        QList<RunSpec> runs;
        std::optional<QString> want;
    };
    // In a team, a finished report by the lead wins over newer runs, then the lead's newest other
    // pull, and a member's run is not used. Without a team neither the kind of pull nor its maker
    // matters, so the newest finished one with a result is taken.
    const Case cases[] = {
        {"team: a report beats a newer check",
         true,
         {{"20260101-000003", "check", "done", true, false}, {"20260101-000002", "report", "done", true, false}},
         QString("20260101-000002")},
        {"team: no report, the newest own pull",
         true,
         {{"20260101-000003", "pull", "done", true, true}, {"20260101-000002", "check", "done", true, false}},
         QString("20260101-000002")},
        {"team: a finished report without result.md is skipped",
         true,
         {{"20260101-000003", "report", "done", false, false}, {"20260101-000002", "pull", "done", true, true}},
         std::nullopt},
        {"solo: the newest finished pull with a result, whoever made it",
         false,
         {{"20260101-000004", "pull", "working", true, false},
          {"20260101-000003", "pull", "done", true, true},
          {"20260101-000002", "report", "done", true, false}},
         QString("20260101-000003")},
        {"solo: chat turns never stand for it",
         false,
         {{"20260101-000003", "chat", "done", true, false}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The satellites list in mission.json is what makes the mission a team; the runs are
        // written the same way in both cases.
        rig.agent(
            "mission-m", "# M\n",
            {{"mission.json", c.team ? R"({"title": "M", "satellites": [{"name": "scout"}]})" : R"({"title": "M"})"}});
        for (const RunSpec& r : c.runs) {
            Files f = turn(r.kind, r.status);
            if (r.result)
                f.insert("result.md", "report");
            if (r.satellite)
                f.insert("satellite", "scout");
            rig.run("mission-m", r.id, f);
        }
        const auto store = rig.make();
        const auto got = store->latest(*store->agentNamed("mission-m"));
        // Compares optional ids, so a case that expects no run fails if one is returned.
        EXPECT_EQ(got ? std::optional(got->id) : std::nullopt, c.want) << c.name;
    }
}

TEST(StoreQueries, PausedReason)
{
    struct Case {
        const char* name;
        const char* mission; // null: no mission
        bool done;
        QList<std::pair<const char*, Files>> runs;
        const char* want;
    };
    const char* watch = R"({"title": "W", "kind": "watch"})";
    const char* task = R"({"title": "T", "kind": "task"})";
    // The reason is empty unless the mission has a done file, whatever its runs say. A watch has
    // ended when its newest own pull says "done": in the second case the newer run is a
    // satellite's and is passed over, in the third the newer "same" hides the older "done". A task
    // is "Done" once it has any pull, even a failed one, but a chat turn is not enough.
    const Case cases[] = {
        {"not paused", watch, false, {{"20260101-000001", with(turn("check"), {{"watch", "done"}})}}, ""},
        {"watch met",
         watch,
         true,
         {{"20260101-000002", with(turn("check"), {{"watch", "done\n"}})},
          {"20260101-000003", with(turn("check"), {{"watch", "changed"}, {"satellite", "scout"}})}},
         "Ended: condition met"},
        {"watch: only the newest own pull tells",
         watch,
         true,
         {{"20260101-000001", with(turn("check"), {{"watch", "done"}})},
          {"20260101-000002", with(turn("check"), {{"watch", "same"}})}},
         "Paused"},
        {"task without pulls", task, true, {{"20260101-000001", turn("chat")}}, "Paused"},
        {"task with a pull", task, true, {{"20260101-000001", turn("pull", "error")}}, "Done"},
        {"routine", R"({"title": "R"})", true, {{"20260101-000001", turn("pull")}}, "Paused"},
        {"no mission", nullptr, true, {}, "Paused"},
    };
    for (const Case& c : cases) {
        Rig rig;
        Files files;
        if (c.mission)
            files.insert("mission.json", c.mission);
        // This file pauses the mission. Its name says nothing about success, as the routine and
        // the agent without a mission show.
        if (c.done)
            files.insert("done", "paused\n");
        rig.agent("mission-m", "# M\n", files);
        for (const auto& [id, f] : c.runs)
            rig.run("mission-m", id, f);
        const auto store = rig.make();
        EXPECT_EQ(store->pausedReason(*store->agentNamed("mission-m")), c.want) << c.name;
    }
}

TEST(StoreQueries, InFlightCirclesAndLookups)
{
    Rig rig;
    rig.agent("chat");
    rig.agent("mission-a", "# A\n", {{"mission.json", R"({"title": "A", "kind": "watch", "circle": "Zeta"})"}});
    rig.agent("mission-b", "# B\n", {{"mission.json", R"({"title": "B", "circle": "alpha"})"}});
    rig.agent("mission-c", "# C\n",
              {{"mission.json", R"({"title": "C", "kind": "watch", "circle": "   "})"}, {"done", "paused\n"}});
    rig.agent("mission-d", "# D\n", {{"mission.json", R"({"title": "D", "circle": "alpha"})"}});
    rig.agent("mission-e", "# E\n", {{"mission.json", R"({"title": "E", "circle": ""})"}});
    rig.agent("mission-f", "# F\n", {{"mission.json", R"({"title": "F", "circle": "Arch"})"}, {"archived", "1"}});
    // Keeps missions out of agents(), so the counts and circles below must come from the store's
    // full list of missions.
    rig.missionsOn = false;
    const auto store = rig.make();
    // In flight are a, b, d and e, since c is paused and f archived. Of these only a is a watch,
    // which gives the 1.
    EXPECT_EQ(store->inFlight(), (AgentStore::InFlight{4, 1}));
    // The paused mission's circle is still listed, the archived one's is not. "alpha" is used
    // twice and appears once; an empty circle is dropped but one of spaces is kept. The order is
    // by character code: space, then capitals, then small letters.
    EXPECT_EQ(store->circles(), (QStringList{"   ", "Zeta", "alpha"}));
    EXPECT_EQ(store->chatAgent()->name, "chat");
    // Found in allMissions and archived when the switch keeps them out of agents.
    EXPECT_EQ(store->agentNamed("mission-a")->mission->title, "A");
    EXPECT_EQ(store->agentNamed("mission-f")->mission->title, "F");
    EXPECT_FALSE(store->agentNamed("nobody"));

    // Only a paused watch mission: nothing in flight.
    Rig paused;
    paused.agent("mission-w", "# W\n", {{"mission.json", R"({"title": "W", "kind": "watch"})"}, {"done", "paused\n"}});
    // A paused watch must drop out of the second number as well as the first.
    EXPECT_EQ(paused.make()->inFlight(), (AgentStore::InFlight{0, 0}));
}

TEST(StoreQueries, Capitalized)
{
    // A letter after a space, hyphen or apostrophe is raised and the others are lowered, so
    // "ÉCOLE" becomes "École". A digit doesn't start a new word: in "r2d2" the d stays small.
    const std::pair<const char*, const char*> cases[] = {
        {"helper-bot", "Helper-Bot"}, {"news", "News"},           {"ÉCOLE du soir", "École Du Soir"},
        {"don't", "Don'T"},           {"r2d2 unit", "R2d2 Unit"}, {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(AgentStore::capitalized(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}
