/*
 * Runs an AgentStore over agent and run folders in a temporary home, with a process table, clock,
 * scheduler, launcher, speaker and reporter that the tests control. A typical test writes folders,
 * makes the store, which reads them at once, then changes files or processes and has the store
 * read again through refresh() or the scheduler. The results show in the store's lists, in its
 * signals, and in what reached the reporter and the speaker. The order counts: a run is handed on
 * as ended only if an earlier read found it working, so whatever is written before make() is the
 * starting state.
 */
#include "base/agents/agent_store.h"
#include "agent_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using agenttest::Files;
using agenttest::ids;
using agenttest::names;
using agenttest::Rig;

namespace {

// Shared by LiveRig and working(), so a run written with the defaults has a live process.
// PidFileForms uses the next number, 4243, for a process that does not exist.
constexpr qint64 kStoreLivePid = 4242;

// A rig whose process table holds one live engine process.
struct LiveRig : Rig {
    // The 7 is the process's identity, which the test of reused process ids later changes to 8 to
    // put another process behind the same id.
    LiveRig() { processes.insert(kStoreLivePid, {7, 0}); }
};

// The files of a run in progress. The default pid counts as alive only in a LiveRig; without an
// entry in the process table the run would be listed as died. An empty kind or pid still writes a
// file holding a newline, so a test that wants the file missing has to remove it from the result.
Files working(const QByteArray& kind = "chat", const QByteArray& pid = QByteArray::number(kStoreLivePid))
{
    return {{"input.md", "question\n"}, {"status", "working\n"}, {"kind", kind + '\n'}, {"pid", pid + '\n'}};
}

// Ends a run as seen on disk, with the result written before the status, so that an ended run has
// its answer in place. A null `result` writes no result file, whereas an empty one would write a
// lone newline. The pid file stays where it is.
void finish(const QString& dir, const QByteArray& status = "done", const QByteArray& result = "The answer.")
{
    if (!result.isNull())
        agenttest::write(dir + "/result.md", result + '\n');
    agenttest::write(dir + "/status", status + '\n');
}

// The pointer leads into the store's own list, so use it before the next refresh(), which may
// replace that list. It is null both for an unknown agent and for an unknown run.
const ::Run* runNamed(const AgentStore& store, const QString& agent, const QString& id)
{
    const auto it = store.runs().constFind(agent);
    if (it == store.runs().constEnd())
        return nullptr;
    for (const ::Run& r : *it)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

TEST(AgentStore, ReadsTheFixtureHome)
{
    Rig rig;
    // The home is a copy in the temporary folder, while the engine root below is read where it
    // lies.
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    rig.root = agenttest::fixtureHome("engine-root");
    const auto store = rig.make();
    const QString home = rig.home();

    // Agents of the home and of the engine root come in one list sorted by name. "broken" is there
    // without its mission, while the hidden "guide" and "helper" and the archived "mission-parcel"
    // are left out.
    EXPECT_EQ(names(store->agents()), (QStringList{"briefing", "broken", "chat", "mission-news", "scribe"}));
    EXPECT_EQ(names(store->allMissions()), QStringList{"mission-news"});
    EXPECT_EQ(names(store->archived()), QStringList{"mission-parcel"});
    EXPECT_EQ(store->tileless(), (QSet<QString>{"guide", "helper"}));
    EXPECT_EQ(store->mode(), QString("calm"));

    const auto chat = store->agentNamed("chat");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->icon, "bubble.left");
    EXPECT_EQ(chat->summary, "Talks with you about anything");
    EXPECT_EQ(chat->dir, home + "/chat"); // the data home's copy wins over the built-in one
    EXPECT_FALSE(chat->mission);

    const auto briefing = store->agentNamed("briefing");
    ASSERT_TRUE(briefing);
    // The home has no "briefing" with a persona of its own, so the built-in folder is the one in
    // use.
    EXPECT_EQ(briefing->dir, *rig.root + "/agents/briefing");
    EXPECT_EQ(briefing->icon, Agent::defaultIcon);
    EXPECT_EQ(briefing->summary, "Writes the spoken briefing");

    const auto scribe = store->agentNamed("scribe"); // an archived marker without a mission
    ASSERT_TRUE(scribe);
    EXPECT_EQ(scribe->icon, Agent::defaultIcon); // its icon is a number
    EXPECT_EQ(scribe->summary, "");

    const auto news = store->agentNamed("mission-news");
    ASSERT_TRUE(news && news->mission);
    EXPECT_EQ(news->mission->title, "Daily AI News");
    EXPECT_EQ(news->mission->sources.web, QStringList{"https://news.ycombinator.com"});
    EXPECT_EQ(news->mission->schedule->weekdays, (QList<qint64>{2, 3, 4, 5, 6}));

    // Runs for every agent, hidden and undecodable ones too; nothing for non-agents.
    EXPECT_EQ(store->runs().keys(), (QStringList{"briefing", "broken", "chat", "guide", "helper", "mission-news",
                                                 "mission-parcel", "scribe"}));
    EXPECT_TRUE(store->runs().value("guide").isEmpty());
    // Written ::Run because inside a test body the plain name would find the member function
    // testing::Test::Run().
    const QList<::Run> chatRuns = store->runs().value("chat");
    // Newest first. The ids are start times, so their order as text is also their order in time.
    EXPECT_EQ(ids(chatRuns), (QStringList{"20260103-000000", "20260102-031000", "20260102-030405"}));
    // Unreadable side files cost this run only the fields they hold; its status and question are
    // still read.
    const ::Run& damaged = chatRuns[0];
    EXPECT_EQ(damaged.status, "done");
    EXPECT_EQ(damaged.question, "Broken files");
    EXPECT_EQ(damaged.kind, std::nullopt); // not UTF-8: not set
    EXPECT_EQ(damaged.sessionID, std::nullopt);
    EXPECT_FALSE(damaged.seen);
    // The same session id that the older run, chatRuns[2], records as its own: this turn continued
    // that session.
    EXPECT_EQ(chatRuns[1].resume, QString("S1"));
    EXPECT_EQ(chatRuns[1].kind, QString("chat"));
    EXPECT_EQ(chatRuns[2].sessionID, QString("S1"));
    EXPECT_TRUE(chatRuns[2].seen);
    EXPECT_EQ(chatRuns[2].dir, home + "/chat/runs/20260102-030405");

    ASSERT_EQ(rig.logs.size(), 1);
    EXPECT_TRUE(rig.logs[0].startsWith("agents: broken/mission.json does not decode")) << rig.logs[0].toStdString();
}

TEST(AgentStore, AnAgentWhoseMissionDoesNotDecodeIsListedWithoutOneAndLoggedOncePerFault)
{
    Rig rig;
    rig.agent("good", "# Good\n", {{"mission.json", R"({"title": "Good"})"}});
    // The hours are a string where a number is needed, which makes the whole mission fail to
    // decode. The archived marker is there to show that it has no effect without a mission.
    rig.agent("bad", "# Bad\n> Mends things\n",
              {{"mission.json", R"({"title": "Bad", "schedule": {"everyHours": "2"}})"}, {"archived", "1.0"}});
    const auto store = rig.make();
    // The file does not change during these reads, so the fault must stay at the one log line from
    // the first read.
    for (int i = 0; i < 3; ++i)
        store->refresh();
    // There to see and mend, as a plain agent: not among the missions the clock pulls, and
    // its archived marker does not hide it (only a mission is archived).
    EXPECT_EQ(names(store->agents()), (QStringList{"bad", "good"}));
    const auto bad = store->agentNamed("bad");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->mission);
    EXPECT_EQ(bad->summary, "Mends things");
    EXPECT_EQ(names(store->allMissions()), QStringList{"good"});
    EXPECT_TRUE(store->archived().isEmpty());
    ASSERT_EQ(rig.logs.size(), 1);
    EXPECT_TRUE(rig.logs[0].contains("everyHours")) << rig.logs[0].toStdString();
    EXPECT_TRUE(rig.logs[0].contains("listed without its mission")) << rig.logs[0].toStdString();

    // Once the file decodes, "bad" is a mission again and the marker takes effect, which moves it
    // from the agents to the archived list.
    rig.file("bad/mission.json", R"({"title": "Bad again"})");
    store->refresh();
    EXPECT_EQ(names(store->agents()), QStringList{"good"});
    EXPECT_EQ(names(store->archived()), QStringList{"bad"});
    EXPECT_EQ(store->archived()[0].mission->title, "Bad again");

    // Different content is a new fault and is logged again, once, although two reads follow.
    rig.file("bad/mission.json", "{ not json");
    store->refresh();
    store->refresh();
    EXPECT_EQ(names(store->agents()), (QStringList{"bad", "good"}));
    EXPECT_FALSE(store->agentNamed("bad")->mission);
    EXPECT_EQ(rig.logs.size(), 2);
}

TEST(AgentStore, MissionsSwitchAndArchiveMarker)
{
    Rig rig;
    rig.agent("chat");
    rig.agent("mission-a", "# A\n", {{"mission.json", R"({"title": "A"})"}});
    rig.agent("mission-b", "# B\n", {{"mission.json", R"({"title": "B"})"}, {"archived", "1.0"}});
    // Only missions can be archived, so this one stays among the agents in spite of its marker.
    rig.agent("plain", "# P\n", {{"archived", "1.0"}});
    rig.missionsOn = false;
    const auto store = rig.make();
    EXPECT_EQ(names(store->agents()), (QStringList{"chat", "plain"}));
    // With the switch off, agents() and missions() leave the mission out, but allMissions() and
    // archived() still list what is on disk.
    EXPECT_EQ(names(store->allMissions()), QStringList{"mission-a"});
    EXPECT_EQ(names(store->archived()), QStringList{"mission-b"});
    EXPECT_TRUE(store->missions().isEmpty());

    // The store asks for the switch again when it refreshes, so turning it on needs no new store.
    rig.missionsOn = true;
    store->refresh();
    EXPECT_EQ(names(store->agents()), (QStringList{"chat", "mission-a", "plain"}));
    EXPECT_EQ(names(store->missions()), QStringList{"mission-a"});
}

TEST(AgentStore, AgentFoldersComeFromTheHomeThenTheEngineRoot)
{
    Rig rig;
    const QString root = rig.dir.path() + "/engine";
    agenttest::write(root + "/agents/chat/persona.md", "> built-in\n");
    agenttest::write(root + "/agents/enhance/persona.md", "> enhancer\n");
    // Hidden built-ins are not among the agents, but their runs are still listed, as "enhance"
    // shows below.
    agenttest::write(root + "/agents/enhance/agent.json", R"({"hidden": true})");
    rig.root = root;
    // The home has runs for both built-ins but no persona of its own.
    rig.run("chat", "20260101-000000", {{"input.md", "q"}, {"status", "done"}});
    rig.run("enhance", "20260101-000001", {{"input.md", "q"}, {"status", "done"}});
    const auto store = rig.make();
    EXPECT_EQ(names(store->agents()), QStringList{"chat"});
    EXPECT_EQ(store->agents()[0].dir, root + "/agents/chat");
    EXPECT_EQ(ids(store->runs().value("chat")), QStringList{"20260101-000000"});
    EXPECT_EQ(ids(store->runs().value("enhance")), QStringList{"20260101-000001"});

    // From now on the home folder has a persona as well as runs, so it replaces the built-in one
    // as the agent's folder.
    rig.agent("chat", "> mine\n");
    store->refresh();
    EXPECT_EQ(store->agents()[0].dir, rig.home() + "/chat");
    EXPECT_EQ(store->agents()[0].summary, "mine");

    // Without an engine root there are no built-ins, and nothing stands in for the root.
    Rig bare;
    // A folder with runs but no persona is not an agent by itself, and without a root no built-in
    // can supply the persona.
    bare.run("chat", "20260101-000000", {{"input.md", "q"}, {"status", "done"}});
    const auto rootless = bare.make();
    EXPECT_FALSE(rootless->root());
    EXPECT_TRUE(rootless->agents().isEmpty());
    EXPECT_TRUE(rootless->runs().isEmpty());
}

TEST(AgentStore, ModeFile)
{
    // The file's text is trimmed. Blank text, bytes that are not UTF-8 and a missing file all read
    // as no mode, not as an empty one.
    const std::pair<std::optional<QByteArray>, std::optional<QString>> cases[] = {
        {QByteArray("calm\n"), QString("calm")}, {QByteArray("  \n"), std::nullopt}, {QByteArray("\n"), std::nullopt},
        {QByteArray("\xff\n"), std::nullopt},    {std::nullopt, std::nullopt},
    };
    for (const auto& [content, want] : cases) {
        Rig rig;
        if (content)
            agenttest::write(rig.modeFile(), *content);
        EXPECT_EQ(rig.make()->mode(), want) << (content ? content->constData() : "(missing)");
    }
    Rig rig;
    const auto store = rig.make();
    // Set up after the first read, so it counts later changes only. Of the two refreshes below the
    // second finds the same mode and must not signal.
    QSignalSpy spy(store.get(), &AgentStore::modeChanged);
    agenttest::write(rig.modeFile(), "brief\n");
    store->refresh();
    EXPECT_EQ(store->mode(), QString("brief"));
    store->refresh();
    EXPECT_EQ(spy.count(), 1);
}

TEST(AgentStore, ARefreshThatFindsNothingNewPublishesNothing)
{
    LiveRig rig;
    agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
    // A working run is read again at each refresh because it may have ended. Reading it again
    // without a difference must not count as a change either.
    rig.run("chat", "20260104-000000", working());
    const auto store = rig.make();
    QSignalSpy any(store.get(), &AgentStore::changed);
    QSignalSpy agents(store.get(), &AgentStore::agentsChanged);
    QSignalSpy runs(store.get(), &AgentStore::runsChanged);
    for (int i = 0; i < 3; ++i)
        store->refresh();
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(agents.count(), 0);
    EXPECT_EQ(runs.count(), 0);
    EXPECT_TRUE(rig.reporter.batches.isEmpty());
}

TEST(AgentStore, PublishesNewAndFinishedRunsAndHandsEachOnOnce)
{
    LiveRig rig;
    rig.agent("chat");
    rig.run("chat", "20260101-090000", {{"input.md", "old"}, {"status", "done"}, {"kind", "chat"}});
    const auto store = rig.make();
    // Created after make(), so the first listing is not among the counted signals.
    QSignalSpy runs(store.get(), &AgentStore::runsChanged);

    // A new folder is published by the next tick of the refresh timer.
    const QString dir = rig.run("chat", "20260101-100000", working());
    // The interval is 1500 ms: nothing may happen at 1499, and the one millisecond after it brings
    // the read.
    rig.scheduler.advance(1499);
    EXPECT_EQ(runs.count(), 0);
    rig.scheduler.advance(1);
    ASSERT_EQ(runs.count(), 1);
    ASSERT_TRUE(runNamed(*store, "chat", "20260101-100000"));
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "working");
    // A run that only appears is not handed on; the reporter hears of it when it ends.
    EXPECT_TRUE(rig.reporter.batches.isEmpty());

    finish(dir);
    rig.scheduler.advance(1500);
    EXPECT_EQ(runs.count(), 2);
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "done");
    EXPECT_EQ(rig.reporter.endedIds(), QStringList{"chat/20260101-100000"});
    ASSERT_EQ(rig.speaker.spoken.size(), 1);
    // The text is spoken as it stands in the file, including the newline that finish() adds.
    EXPECT_EQ(rig.speaker.spoken[0], std::make_pair(QString("The answer.\n"), QString("20260101-100000")));

    // Four more ticks and a refresh by hand find the run ended as before, so it is neither
    // reported nor spoken again.
    for (int i = 0; i < 4; ++i)
        rig.scheduler.advance(1500);
    store->refresh();
    EXPECT_EQ(rig.reporter.batches.size(), 1);
    EXPECT_EQ(rig.speaker.spoken.size(), 1);
    EXPECT_EQ(runs.count(), 2);
}

TEST(AgentStore, WhatIsSpokenWhenARunEnds)
{
    // The last four fields have defaults for the ordinary spoken answer, so a short row expects
    // speech. They are filled by position: awaited, autoSpeak, result, spoken.
    struct Case {
        const char* name;
        QByteArray kind;   // empty: no kind file
        QByteArray status; // the final status; "died" removes the process instead
        bool awaited = false;
        bool autoSpeak = true;
        bool result = true;
        bool spoken = true;
    };
    // Speech needs all of these together: a kind of chat or phone or no kind, the status "done", a
    // result, speaking switched on, and nobody else awaiting the answer. Each silent row breaks
    // one of them.
    const Case cases[] = {
        {"chat answer", "chat", "done"},
        {"no kind", "", "done"},
        {"phone turn", "phone", "done"},
        {"pull", "pull", "done", false, true, true, false},
        {"report", "report", "done", false, true, true, false},
        {"check", "check", "done", false, true, true, false},
        {"voice turn", "voice", "done", false, true, true, false},
        {"telegram turn", "telegram", "done", false, true, true, false},
        {"failed", "chat", "error", false, true, true, false},
        {"died", "chat", "died", false, true, true, false},
        {"awaited by telegram", "chat", "done", true, true, true, false},
        {"speaking off", "chat", "done", false, false, true, false},
        {"no result", "chat", "done", false, true, false, false},
    };
    for (const Case& c : cases) {
        LiveRig rig;
        rig.agent("chat");
        rig.speaker.on = c.autoSpeak;
        // working("") would still write a kind file with a newline in it, so for the "no kind" row
        // the entry is taken out afterwards.
        Files files = working(c.kind);
        if (c.kind.isEmpty())
            files.remove("kind");
        const QString dir = rig.run("chat", "20260101-100000", files);
        // Awaited runs are known by the run's id alone, without the agent's name.
        if (c.awaited)
            rig.reporter.awaited.insert("20260101-100000");
        const auto store = rig.make();
        // For "died" the status file goes on saying "working"; only the process disappears, and
        // the store has to draw the conclusion.
        if (c.status == "died")
            rig.processes.clear();
        else
            finish(dir, c.status, c.result ? QByteArray("The answer.") : QByteArray());
        store->refresh();
        // The reporter hears of the end in all the cases, including those where nothing is spoken.
        EXPECT_EQ(rig.reporter.endedIds(), QStringList{"chat/20260101-100000"}) << c.name;
        EXPECT_EQ(rig.speaker.spoken.size(), c.spoken ? 1 : 0) << c.name;
    }
}

TEST(AgentStore, OfAnswersEndingTogetherTheNewestIsSpokenAndAllAreReported)
{
    LiveRig rig;
    rig.agent("chat");
    const QString older = rig.run("chat", "20260101-100000", working());
    const QString newer = rig.run("chat", "20260101-100500", working());
    const auto store = rig.make();
    // Both runs end before a single refresh(), so the store finds them in the same read. Speaking
    // both would play one answer over or after the other; reporting loses neither, newest first.
    finish(older, "done", "Older.");
    finish(newer, "done", "Newer.");
    store->refresh();
    ASSERT_EQ(rig.speaker.spoken.size(), 1);
    EXPECT_EQ(rig.speaker.spoken[0].second, "20260101-100500");
    EXPECT_EQ(rig.reporter.endedIds(), (QStringList{"chat/20260101-100500", "chat/20260101-100000"}));
}

TEST(AgentStore, RunsNeverSeenWorkingAreNotHandedOn)
{
    LiveRig rig;
    rig.agent("chat");
    const QString before = rig.run("chat", "20260101-100000", working());
    finish(before); // ended before the store's first refresh
    const auto store = rig.make();
    store->refresh();
    // Already finished when first listed.
    rig.run("chat", "20260101-110000", {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}});
    store->refresh();
    EXPECT_EQ(ids(store->runs().value("chat")), (QStringList{"20260101-110000", "20260101-100000"}));
    EXPECT_TRUE(rig.reporter.batches.isEmpty());
    EXPECT_TRUE(rig.speaker.spoken.isEmpty());

    // The first refresh hands nothing on even when runs were working then.
    LiveRig first;
    // Here the run is still working when the store is made. There is no earlier read to compare
    // with, so the first one reports nothing.
    first.agent("chat");
    first.run("chat", "20260101-100000", working());
    const auto s = first.make();
    EXPECT_TRUE(first.reporter.batches.isEmpty());
}

TEST(AgentStore, HiddenAgentsRunsAreListedButNotHandedOn)
{
    LiveRig rig;
    rig.agent("guide", "# G\n", {{"agent.json", R"({"hidden": true})"}});
    const QString dir = rig.run("guide", "20260101-100000", working());
    const auto store = rig.make();
    // The run goes from working to done just as a chat's would; only the agent's hidden flag keeps
    // it from the reporter and the speaker.
    finish(dir);
    store->refresh();
    EXPECT_EQ(runNamed(*store, "guide", "20260101-100000")->status, "done");
    EXPECT_TRUE(rig.reporter.batches.isEmpty());
    EXPECT_TRUE(rig.speaker.spoken.isEmpty());
}

TEST(AgentStore, AWorkingRunWhoseProcessIsGoneDiesOnceAndStaysDead)
{
    LiveRig rig;
    rig.agent("chat");
    const QString dir = rig.run("chat", "20260101-100000", working());
    const auto store = rig.make();
    // The status file still says "working". The store turns the run into "died" because the
    // process of its pid file can no longer be found.
    rig.processes.clear();
    store->refresh();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "died");
    EXPECT_EQ(rig.reporter.batches.size(), 1);

    finish(dir); // too late: a finished run is not read again
    store->refresh();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "died");

    // Drops what the store remembers of this folder, so the next refresh reads its files again and
    // finds the late "done".
    store->forgetRun(dir);
    store->refresh();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "done");
    EXPECT_EQ(rig.reporter.batches.size(), 1); // "died" was never "working" again
}

TEST(AgentStore, PidFileForms)
{
    struct Case {
        QByteArray pid; // null: no pid file
        const char* want;
    };
    // The number may have blanks and a plus sign around it. 0 and -1 do parse but name no single
    // process, so those runs count as died at once. Text that gives no number, such as "12ab" or
    // 99999999999, which does not fit 32 bits, is treated like a missing file: there is no process
    // to ask and the run stays working for now.
    const Case cases[] = {
        {QByteArray::number(kStoreLivePid), "working"},
        {" +" + QByteArray::number(kStoreLivePid) + " \n", "working"},
        {"4243", "died"},
        {"0", "died"},  // would name our own process group
        {"-1", "died"}, // would name every process
        {"", "working"},
        {"12ab", "working"},
        {"99999999999", "working"},
        {QByteArray(), "working"},
    };
    for (const Case& c : cases) {
        LiveRig rig;
        rig.agent("chat");
        // working() adds a newline to the pid even when it is null, so the missing file has to be
        // made by removing the entry.
        Files files = working("chat", c.pid);
        if (c.pid.isNull())
            files.remove("pid");
        rig.run("chat", "20260101-100000", files);
        const auto store = rig.make();
        EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, c.want) << c.pid.constData();
    }
}

TEST(AgentStore, AReusedProcessIdDoesNotKeepARunWorking)
{
    // The id now belongs to another process than the one first seen under this run.
    {
        LiveRig rig;
        rig.agent("chat");
        rig.run("chat", "20260101-100000", working());
        const auto store = rig.make();
        store->refresh();
        EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "working");
        // The process id is still alive but belongs to another process. The store compares the
        // identity with the one it saw under this run earlier, so at least one read must come
        // before this line.
        rig.processes[kStoreLivePid].identity = 8;
        store->refresh();
        EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "died");
    }
    // A process that started well after the pid file was written is not the run's.
    const std::pair<qint64, const char*> cases[] = {{-10'000, "working"}, {30'000, "working"}, {120'000, "died"}};
    // The offset is the process's start measured from the writing of the pid file. Half a minute
    // after it is still accepted, which leaves room for imprecise times, while two minutes after
    // it means the id was given to a later process.
    for (const auto& [offset, want] : cases) {
        LiveRig rig;
        rig.agent("chat");
        const QString dir = rig.run("chat", "20260101-100000", working());
        // Taken from the file itself, because the pid file carries the time of the real file
        // system, not one the test chose.
        const qint64 written = QFileInfo(dir + "/pid").lastModified().toMSecsSinceEpoch();
        rig.processes[kStoreLivePid].startedMs = written + offset;
        const auto store = rig.make();
        EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, want) << offset;
    }
}

TEST(AgentStore, AWorkingRunWithoutAProcessToAskDiesWhenItsFolderStandsStill)
{
    LiveRig rig;
    rig.agent("chat");
    rig.run("chat", "20260101-100000", {{"input.md", "q"}, {"kind", "chat"}}); // no status, no pid
    const auto store = rig.make();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "working");
    // With no pid to check, the age of the folder decides. This stops a minute short of the limit
    // and the next step goes a minute past it, so the time the test itself takes cannot tip the
    // result.
    rig.clock.advance(rig.deps().staleWorkingMs - 60'000);
    store->refresh();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "working");
    rig.clock.advance(120'000);
    store->refresh();
    EXPECT_EQ(runNamed(*store, "chat", "20260101-100000")->status, "died");
    // Dying of age counts as an end like any other and is reported.
    EXPECT_EQ(rig.reporter.endedIds(), QStringList{"chat/20260101-100000"});
}

TEST(AgentStore, FoldersWithoutInputAreNotRunsUntilFilled)
{
    LiveRig rig;
    rig.agent("chat");
    // Even a status of "done" does not make a folder a run: input.md is needed.
    const QString dir = rig.run("chat", "20260101-100000", {{"status", "done"}, {"kind", "chat"}});
    const auto store = rig.make();
    EXPECT_TRUE(store->runs().value("chat").isEmpty());
    agenttest::write(dir + "/input.md", "late question\n");
    // The folder was passed over before, but that must not be remembered, or the question written
    // later would stay unseen.
    store->refresh();
    ASSERT_EQ(store->runs().value("chat").size(), 1);
    EXPECT_EQ(store->runs().value("chat")[0].question, "late question");

    // A folder that goes away leaves the list.
    QDir(dir).removeRecursively();
    store->refresh();
    EXPECT_TRUE(store->runs().value("chat").isEmpty());
}

TEST(AgentStore, SeenMarkersShowAfterTheRunIsForgotten)
{
    Rig rig;
    rig.agent("chat");
    const QString dir = rig.run("chat", "20260101-100000", {{"input.md", "q"}, {"status", "done"}});
    const auto store = rig.make();
    // The file is empty: its existence alone marks the run as seen.
    agenttest::write(dir + "/seen", "");
    store->refresh();
    EXPECT_FALSE(store->runs().value("chat")[0].seen); // finished runs are read once
    store->forgetRun(dir);
    store->refresh();
    EXPECT_TRUE(store->runs().value("chat")[0].seen);
}

TEST(AgentStore, ChangedAgentFilesAreSeenWhateverTheirSize)
{
    // Without the racy window only the stat signature decides: an atomic replace gives a new
    // inode, an in-place write a new size or time.
    Rig rig;
    rig.agent("a", "> one\n", {{"mission.json", R"({"title": "AAAA"})"}, {"agent.json", R"({"icon": "x"})"}});
    auto deps = rig.deps();
    // Turns off reading again for files that changed just before the last read, so only size, time
    // and inode can reveal a change.
    deps.racyWindowMs = 0;
    AgentStore store(deps);
    ASSERT_EQ(store.agents()[0].mission->title, "AAAA");

    const QString mission = rig.home() + "/a/mission.json";
    // The new content has the same length as the old, so the size cannot give it away. It is
    // written beside the file and renamed over it, which puts another inode under the same name.
    agenttest::write(mission + ".new", R"({"title": "BBBB"})");
    ASSERT_EQ(std::rename(QFile::encodeName(mission + ".new").constData(), QFile::encodeName(mission).constData()), 0);
    store.refresh();
    EXPECT_EQ(store.agents()[0].mission->title, "BBBB");

    rig.file("a/agent.json", R"({"icon": "longer"})");
    rig.file("a/persona.md", "> two words\n");
    store.refresh();
    EXPECT_EQ(store.agents()[0].icon, "longer");
    EXPECT_EQ(store.agents()[0].summary, "two words");

    // With the racy window (the default), a same-size rewrite right after a read is seen too.
    Rig racy;
    racy.agent("a", "# A\n", {{"mission.json", R"({"title": "AAAA"})"}});
    const auto s = racy.make();
    // As long as the old content and written at once, so size and perhaps time are equal. Only the
    // racy window makes the store read it again.
    racy.file("a/mission.json", R"({"title": "CCCC"})");
    s->refresh();
    EXPECT_EQ(s->agents()[0].mission->title, "CCCC");

    // Agents that come and go.
    racy.agent("b");
    s->refresh();
    EXPECT_EQ(names(s->agents()), (QStringList{"a", "b"}));
    // When an agent's folder goes, its entry in the runs goes with it, not just its runs.
    QDir(racy.home() + "/a").removeRecursively();
    s->refresh();
    EXPECT_EQ(names(s->agents()), QStringList{"b"});
    EXPECT_FALSE(s->runs().contains("a"));
}

TEST(AgentStore, TimersFollowTheEdition)
{
    EXPECT_EQ(AgentStore::refreshIntervalMs(Flavor::hobbet), 1500);
    EXPECT_EQ(AgentStore::refreshIntervalMs(Flavor::lumora), 1500);
    EXPECT_EQ(AgentStore::refreshIntervalMs(Flavor::mossby), 10'000);

    Rig rig;
    // Set before make(), because the store takes the flavor when it is created.
    rig.flavor = Flavor::mossby;
    rig.agent("chat");
    const auto store = rig.make();
    rig.run("chat", "20260101-100000", {{"input.md", "q"}, {"status", "done"}});
    rig.scheduler.advance(9999);
    EXPECT_TRUE(store->runs().value("chat").isEmpty());
    rig.scheduler.advance(1);
    EXPECT_EQ(store->runs().value("chat").size(), 1);

    // The schedule clock ticks every minute, the first a minute after creation.
    EXPECT_EQ(rig.ticks, 0);
    // 10 000 ms have already passed, so this brings the clock to 59 999, one short of the first
    // minute.
    rig.scheduler.advance(49'999);
    EXPECT_EQ(rig.ticks, 0);
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.ticks, 1);
    rig.scheduler.advance(60'000);
    EXPECT_EQ(rig.ticks, 2);
}

TEST(AgentStore, LaunchesGoThroughTheLauncher)
{
    Rig rig;
    const auto store = rig.make();
    // Starts with a value of its own, so that a callback that is not called cannot be mistaken for
    // one called without an id.
    std::optional<QString> heard = QString("unset");
    // The three arguments are the command line, the callback for the run's id, and the temporary
    // files that go along with the launch.
    store->zephle({"run", "chat", "hello"}, [&](std::optional<QString> id) { heard = id; }, {"/tmp/x.png"});
    ASSERT_EQ(rig.launcher.calls.size(), 1);
    EXPECT_EQ(rig.launcher.calls[0].args, (QStringList{"run", "chat", "hello"}));
    EXPECT_EQ(rig.launcher.calls[0].temps, QStringList{"/tmp/x.png"});
    // The test plays the launcher's part and reports the new run's id; the store's caller must
    // receive it.
    rig.launcher.calls[0].started(QString("20260101-100000"));
    EXPECT_EQ(heard, QString("20260101-100000"));

    auto deps = rig.deps();
    // Without a launcher the call only logs the failure. The callback and the temporary files may
    // be left out.
    deps.launcher = nullptr;
    AgentStore noLauncher(deps);
    noLauncher.zephle({"pull", "x"});
    EXPECT_TRUE(rig.logs.contains("helper failed to start: no engine launcher"));
}

TEST(AgentStore, PublishedWritersSignalOnlyChanges)
{
    Rig rig;
    const auto store = rig.make();
    QSignalSpy any(store.get(), &AgentStore::changed);
    store->setPendingImage(AgentStore::PendingImage{"chat", "png"});
    store->setPendingImage(AgentStore::PendingImage{"chat", "png"});
    store->publishMode(QString("calm"));
    store->publishMode(QString("calm"));
    store->raiseNewChatRequest();
    store->setPlugins({{"gh", "GitHub", "Repos", {"review"}}});
    store->setPlugins({{"gh", "GitHub", "Repos", {"review"}}});
    // One signal each for the image, the mode, the new chat request and the plugins. The three
    // repeated calls bring equal values and stay silent.
    EXPECT_EQ(any.count(), 4);
    EXPECT_EQ(store->newChatRequest(), 1);
    EXPECT_EQ(store->pendingImage()->agent, "chat");
}
