// The store's operations on missions, agents and runs, checked on the files they leave.
#include "agent_test_support.h"
#include "base/agents/agent_store.h"
#include "support/files.h"
#include "support/test_paths.h"

#include "base/agents/engine_launcher.h"
#include "base/agents/mission_folder.h"
#include "base/agents/teams_file.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/swift_number.h"
#include "platform/desktop.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using agenttest::Files;
using agenttest::names;
using agenttest::Rig;

namespace {

// True for folders as well as files, so a negative check also rules out a folder made by mistake
// at that path.
bool exists(const QString& path) { return QFileInfo::exists(path); }

// Identifies the file behind a path, so a test can tell a replaced file from one rewritten in
// place. A path that cannot be looked up gives 0, so a caller should check the content too before
// reading a changed number as a replacement.
quint64 inode(const QString& path)
{
    // The word struct is needed here: a function of the same name hides the type.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Sets just a title and a brief and leaves the rest of the record at its defaults, so tests can
// compare whole records and their encoded bytes.
Mission mission(const QString& title, const QString& brief = {})
{
    Mission m;
    m.title = title;
    m.brief = brief;
    return m;
}

// The same bytes serve for folders prepared beforehand and for those engineEnds prepares. It is
// the presence of persona.md that turns a mission's folder into a listed agent.
const QByteArray kPersona = "# Mission\n\n> A mission.\n";

// A rig with a store, and the engine's part of a save played by hand.
struct Ops : Rig {
    // Belongs to the derived part, so it is destroyed before the Rig base, while the launcher and
    // the rest of the rig the store was made with still stand.
    std::unique_ptr<AgentStore> store;
    QStringList trashed;

    // The store makes its first read here, over a home the test has not filled yet. Files a test
    // adds later show up only after a refresh or an operation that publishes. A test that makes
    // its own store in place of this one loses the trasher set below.
    Ops()
    {
        store = make();
        // Stands in for the desktop's trash by moving the folder out of the home. The path is
        // recorded before the name is built, so the first lands in Trash-1 and the second in
        // Trash-2, and the list keeps the order in which the store asked.
        store->setTrasher([this](const QString& path) {
            trashed.append(path);
            return QDir().rename(path, dir.path() + "/Trash-" + QString::number(trashed.size()));
        });
    }

    // A mission agent as a save and its mission-init leave it.
    void missionAgent(const QString& name, const Mission& m, const Files& more = {})
    {
        // Writes to the disk behind the store's back and publishes nothing; callers refresh when
        // they need the agent listed.
        agent(name, kPersona, more);
        // Encoded as the store encodes a save, so a later byte comparison shows a change of
        // content and not one of layout.
        file(name + "/mission.json", m.encode());
    }
    // The engine's mission-init of the last launch: writes the persona, then ends.
    void engineEnds(bool preparePersona = true)
    {
        // A failed assertion leaves this helper alone, not the test that called it.
        ASSERT_FALSE(launcher.calls.isEmpty());
        // The call is taken off the list before its completion runs. Whatever the completion
        // launches, such as a pull, is then the only thing left in launcher.calls, and the tests
        // count on that.
        const auto call = launcher.calls.takeLast();
        ASSERT_EQ(call.args.value(0), "mission-init");
        if (preparePersona)
            file(call.args.value(1) + "/persona.md", kPersona);
        // Runs the store's completion inside this call, so the caller can check the listing, the
        // files and any further launch straight afterwards, with no event loop.
        call.started(std::nullopt);
    }
    // Takes a path relative to the agents' home, such as mission-a/done.
    QString path(const QString& relative) const { return home() + u'/' + relative; }
    // Looks at what the store has published, not at the disk, so it also tells whether a refresh
    // has happened. The agent is handed back as a copy and stays usable after later refreshes,
    // which several tests use to act on an outdated record.
    std::optional<Agent> listed(const QString& name) const
    {
        for (const Agent& a : store->agents())
            if (a.name == name)
                return a;
        return std::nullopt;
    }
};

// ---------------------------------------------------------------------------------------------
// Folder names

TEST(MissionOperations, SlugOfATitle)
{
    // Letters are lowered, each stretch of other characters becomes one hyphen, and none is left
    // at the end: "  Hello -- World  " gives hello-world. Letters and digits of any script stay. A
    // title with nothing usable gives the bare prefix, which freeFolder turns into
    // mission-untitled.
    const struct {
        const char* title;
        const char* slug;
    } cases[] = {
        {"Daily AI News!", "mission-daily-ai-news"},
        {"!!!", "mission-"},
        {"", "mission-"},
        {"  Hello -- World  ", "mission-hello-world"},
        {"Café in 北京 2024", "mission-café-in-北京-2024"},
        {"ÉTÉ", "mission-été"},
        {"Rocket🚀Launch", "mission-rocket-launch"},
        {"e\u0301clair", "mission-e\u0301clair"}, // a combining mark stays in its word
        {"a/b\\c.d", "mission-a-b-c-d"},
    };
    // Both sides are decoded from UTF-8 because several cases hold characters outside ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(MissionFolder::slug(QString::fromUtf8(c.title)), QString::fromUtf8(c.slug)) << c.title;
}

// The saves run in order and each takes a name the next must avoid. The existing
// mission-daily-ai-news pushes the first save to -2, and that one pushes the second to -3, even
// though the titles differ only in case and punctuation.
TEST(MissionOperations, ANewMissionNeverTakesAnotherOnesFolder)
{
    Ops o;
    o.missionAgent("mission-daily-ai-news", mission("Daily AI news"));
    // Kept to compare at the end; a save that picked this folder would replace these bytes.
    const QByteArray other = support::readAll(o.path("mission-daily-ai-news/mission.json"));
    QDir().mkpath(o.path("mission-untitled-2")); // an empty folder a failed save left

    const struct {
        const char* title;
        const char* folder;
    } saves[] = {
        {"Daily AI News!", "mission-daily-ai-news-2"},
        {"Daily AI news", "mission-daily-ai-news-3"},
        {"!!!", "mission-untitled"},
        {"???", "mission-untitled-2"},
        {"...", "mission-untitled-3"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.title);
        const Mission m = mission(QString::fromUtf8(s.title));
        // No folder is given, which asks for a new mission. The two flags that follow are whether
        // to pull at once and whether to keep the paused state.
        o.store->save(m, std::nullopt, false, false);
        EXPECT_EQ(support::readAll(o.path(QString::fromUtf8(s.folder) + "/mission.json")), m.encode());
        ASSERT_FALSE(o.launcher.calls.isEmpty());
        EXPECT_EQ(o.launcher.calls.last().args, (QStringList{"mission-init", s.folder}));
        // Also takes the call off the list, so the next pass cannot be satisfied by this one's
        // launch.
        o.engineEnds();
    }
    EXPECT_EQ(support::readAll(o.path("mission-daily-ai-news/mission.json")), other)
        << "the first mission is untouched";

    // Very long titles still make a folder a file system takes.
    const QString longTitle = QString(300, u'x');
    // Asked before the save, while the name is still free; the save below must arrive at the same
    // answer.
    const QString folder = MissionFolder::freeFolder(o.home(), longTitle);
    EXPECT_LE(folder.toUtf8().size(), 200);
    EXPECT_TRUE(folder.startsWith("mission-xxx"));
    o.store->save(mission(longTitle), std::nullopt, false, false);
    EXPECT_TRUE(exists(o.path(folder + "/mission.json")));
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST(MissionOperations, SaveWritesTheMissionAndListsItOnceTheEngineHasPreparedIt)
{
    Ops o;
    Mission m = mission("Daily AI News!", "Track AI news.");
    m.icon = "newspaper";
    m.sources.web = {"https://example.com/a/b"};
    o.store->save(m, std::nullopt, false, false);

    const QString file = o.path("mission-daily-ai-news/mission.json");
    const QByteArray bytes = support::readAll(file);
    // The file must match the project's own encoder byte for byte. That alone would not notice a
    // change in the encoder, so the next check spells out a piece of the layout: a space before
    // the colon, two spaces of indent, and brief directly ahead of icon.
    EXPECT_EQ(bytes, foundation::toSortedPrettyJson(m.toJson())) << "sorted and pretty";
    EXPECT_TRUE(bytes.contains("\"brief\" : \"Track AI news.\",\n  \"icon\"")) << bytes.constData();
    EXPECT_EQ(Mission::decode(bytes), m);
    EXPECT_TRUE(o.logs.contains("mission saved: mission-daily-ai-news"));
    ASSERT_EQ(o.launcher.calls.size(), 1);
    EXPECT_EQ(o.launcher.calls[0].args, (QStringList{"mission-init", "mission-daily-ai-news"}));
    // The save has written mission.json and asked for mission-init, but the engine's part has not
    // been played yet.
    EXPECT_FALSE(o.listed("mission-daily-ai-news")) << "no persona yet: not an agent";

    // Writes the persona and ends the launch; the store's completion then lists the agent without
    // the test asking for a refresh.
    o.engineEnds();
    const auto agent = o.listed("mission-daily-ai-news");
    ASSERT_TRUE(agent) << "the completion refreshes";
    EXPECT_EQ(agent->mission, m);
    EXPECT_TRUE(o.launcher.calls.isEmpty()) << "no pull asked for";
}

TEST(MissionOperations, MissionJsonIsReplacedWholeNeverRewrittenInPlace)
{
    Ops o;
    o.missionAgent("mission-a", mission("First"));
    const QString file = o.path("mission-a/mission.json");
    const QByteArray before = support::readAll(file);
    // A reader that opened the old file (the engine, mid-read) keeps seeing all of it.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(o.dir.path() + "/reader").constData()), 0);
    // The link above keeps the old file alive, so its number cannot be handed to the new one and
    // the comparison below is reliable.
    const quint64 oldInode = inode(file);

    const Mission edited = mission("Second", "A much longer brief than before, so a partial write would show.");
    o.store->save(edited, QString("mission-a"), false, true);
    EXPECT_EQ(support::readAll(file), edited.encode());
    EXPECT_NE(inode(file), oldInode) << "a new file renamed into place";
    EXPECT_EQ(support::readAll(o.dir.path() + "/reader"), before);
    // Hidden files are listed too, so a temporary with a leading dot would be noticed.
    const QStringList left = QDir(o.path("mission-a")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{"mission.json", "persona.md"})) << "no temporary left behind";
}

// Covers a write that cannot succeed and three folder names that are refused. A pull is asked for
// in each case, so the empty call list shows that neither mission-init nor a pull follows a failed
// save.
TEST(MissionOperations, AFailedWriteLogsAndStartsNothing)
{
    Ops o;
    o.agent("mission-a", kPersona);
    QDir().mkpath(o.path("mission-a/mission.json")); // a folder where the file should go
    // The folder exists, so the refusal below is owed to its name and not to a missing folder.
    QDir().mkpath(o.path("_trash"));
    const struct {
        std::optional<QString> folder;
        const char* logged;
    } cases[] = {
        {QString("mission-a"), "mission: could not save mission-a"},
        {QString("../escape"), "mission: could not save ../escape"},
        {QString("_trash"), "mission: could not save _trash"},
        {QString(""), "mission: could not save "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // The list must hold exactly one line afterwards, which also rules out a "mission saved"
        // line.
        o.logs.clear();
        o.store->save(mission("T"), c.folder, true, false);
        EXPECT_EQ(o.logs, QStringList{c.logged});
        EXPECT_TRUE(o.launcher.calls.isEmpty());
    }
    // Where ../escape would have ended up if it had been followed out of the agents' home.
    EXPECT_FALSE(exists(o.dir.path() + "/home/escape"));
    EXPECT_FALSE(exists(o.path("_trash/mission.json")));
}

// A file that does not decode may hold the user's own words, so a save must leave it byte for
// byte. The cases go from broken syntax to valid JSON of the wrong shape: a missing title, and a
// number given as a string.
TEST(MissionOperations, ASaveNeverWritesOverAMissionFileThatDoesNotDecode)
{
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"not JSON", "{ not json"},
        {"no title", R"({"brief": "what the user wrote"})"},
        {"a member of the wrong type", R"({"title": "Mine", "schedule": {"everyHours": "2"}})"},
        {"not UTF-8", "{\"title\": \"\xff\"}"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ops o;
        o.agent("mission-a", kPersona, {{"mission.json", c.content}, {"done", "paused\n"}});
        // The store was made before these files existed, so it has to read again to list the
        // agent.
        o.store->refresh();
        const auto listed = o.listed("mission-a");
        ASSERT_TRUE(listed) << "listed, without its mission, so the user can mend it";
        EXPECT_FALSE(listed->mission);

        // Drops whatever the refresh logged, so that the comparison below sees the save's lines
        // alone.
        o.logs.clear();
        // These flags would normally remove the paused marker and ask for a pull. Finding the
        // marker kept and no launch shows that the save gave up before either step.
        o.store->save(mission("Replacement"), QString("mission-a"), true, false);
        EXPECT_EQ(support::readAll(o.path("mission-a/mission.json")), c.content);
        EXPECT_EQ(o.logs, QStringList{"mission: mission-a/mission.json does not decode; not saving over it"});
        EXPECT_TRUE(o.launcher.calls.isEmpty());
        EXPECT_TRUE(exists(o.path("mission-a/done"))) << "nothing else of the save happens";
    }

    // A record taken while the file still decoded, used after it stopped decoding (a model
    // picked in a popover opened before the user broke the file by hand).
    Ops o;
    Mission m = mission("Team");
    o.missionAgent("mission-t", m);
    o.store->refresh();
    // A copy that still carries the decoded mission. Writing from it without looking at the file
    // again would wipe out the user's edit.
    const Agent before = *o.listed("mission-t");
    // Still valid JSON, but the model is a number, so it no longer decodes as a mission.
    o.file("mission-t/mission.json", R"({"title": "Team", "model": 5})");
    o.store->setModel(before, std::nullopt, "opus");
    o.store->setEffort(before, std::nullopt, "high");
    EXPECT_EQ(support::readAll(o.path("mission-t/mission.json")), R"({"title": "Team", "model": 5})");
    EXPECT_TRUE(o.launcher.calls.isEmpty());

    // Once mended, saving works again.
    o.file("mission-t/mission.json", m.encode());
    // The same old record is accepted now: what decides is the file at the moment of the call, not
    // the record handed in.
    o.store->setModel(before, std::nullopt, "opus");
    const auto saved = Mission::decode(support::readAll(o.path("mission-t/mission.json")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->model, "opus");
}

// The engine is never played here, so it is the save itself that removes the marker, not the
// completion of mission-init.
TEST(MissionOperations, SavingResumesAPausedMissionUnlessItKeepsState)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Ops o;
        o.missionAgent("mission-a", mission("A"), {{"done", "paused\n"}});
        o.store->save(mission("A2"), QString("mission-a"), false, keep);
        EXPECT_EQ(exists(o.path("mission-a/done")), keep);
    }
}

TEST(MissionOperations, PullNowPullsOnlyAfterMissionInitAndOnlyAListedAgent)
{
    auto& defaults = platform::Desktop::current().standardDefaults();
    // The mission sets no model of its own, so this default is what should appear after --model in
    // the pull.
    defaults.set("model.agents", QString("sonnet"));
    const struct {
        const char* name;
        bool missionsOn;
        bool prepared;
        QStringList pull; // empty: none
    } cases[] = {
        {"listed", true, true, {"pull", "mission-a", "--model", "sonnet"}},
        {"missions switched off", false, true, {}},
        {"not prepared by the engine", true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ops o;
        o.missionsOn = c.missionsOn;
        // Made again after the switch is set, so the store starts out with this case's value.
        o.store = o.make();
        o.store->save(mission("A"), std::nullopt, true, false);
        ASSERT_EQ(o.launcher.calls.size(), 1) << "nothing is pulled before mission-init has ended";
        // Ends mission-init with or without a persona and takes that call away, so a call found
        // below can only be the pull.
        o.engineEnds(c.prepared);
        if (c.pull.isEmpty()) {
            EXPECT_TRUE(o.launcher.calls.isEmpty());
        } else {
            ASSERT_EQ(o.launcher.calls.size(), 1);
            EXPECT_EQ(o.launcher.calls[0].args, c.pull);
        }
    }
    // The defaults were set on the desktop and not in the rig, so they do not go with it; the key
    // is removed for the sake of later tests.
    defaults.remove("model.agents");
}

TEST(MissionOperations, WithoutTheEngineASavedMissionStillAppears)
{
    // No launcher at all, and a launcher whose engine ends without preparing the folder.
    for (const bool launcher : {false, true}) {
        SCOPED_TRACE(launcher);
        Ops o;
        auto deps = o.deps();
        if (!launcher)
            deps.launcher = nullptr;
        // Made from the altered dependencies. With no launcher there is nothing to wait for, and
        // the save itself must leave the mission listed by the time it returns.
        o.store = std::make_unique<AgentStore>(deps);
        // The brief opens with a blank line and an indent and goes on after the sentence. The
        // summary is its first line with text, trimmed: "Tell me when it lands."
        Mission m = mission("Parcel watch", "\n  Tell me when it lands.\nMore.");
        // A pull is asked for on purpose, to show that it is dropped when the engine has not
        // prepared the folder.
        o.store->save(m, std::nullopt, true, false);
        if (launcher)
            o.engineEnds(false);
        const auto agent = o.listed("mission-parcel-watch");
        ASSERT_TRUE(agent);
        EXPECT_EQ(agent->mission, m);
        EXPECT_EQ(agent->summary, "Tell me when it lands.");
        EXPECT_EQ(support::readAll(o.path("mission-parcel-watch/persona.md")),
                  "# Parcel watch\n\n> Tell me when it lands.\n");
        EXPECT_TRUE(o.logs.contains(
            "mission: mission-parcel-watch was not prepared by the engine; listed with a plain persona"));
        EXPECT_TRUE(o.logs.contains("mission saved: mission-parcel-watch"));
        EXPECT_TRUE(o.launcher.calls.isEmpty()) << "no pull of a mission the engine did not prepare";
    }
}

// ---------------------------------------------------------------------------------------------
// Pause, archive, model and effort

TEST(MissionOperations, PauseAndArchiveMarkers)
{
    Ops o;
    o.missionAgent("mission-a", mission("A"));
    o.store->refresh();
    // Used for all the calls below, also while the agent is archived and no longer in the
    // published list.
    const Agent a = *o.listed("mission-a");

    o.store->setActive(a, false);
    EXPECT_EQ(support::readAll(o.path("mission-a/done")), "paused\n");
    EXPECT_EQ(o.store->pausedReason(a), "Paused");
    o.store->setActive(a, true);
    EXPECT_FALSE(exists(o.path("mission-a/done")));
    o.store->setActive(a, true); // a missing marker is fine
    EXPECT_FALSE(exists(o.path("mission-a/done")));

    // The clock counts milliseconds and the marker holds seconds: 1700000123450 becomes
    // 1700000123.45.
    o.clock.set(1'700'000'123'450);
    o.store->archive(a);
    EXPECT_EQ(support::readAll(o.path("mission-a/archived")), "1700000123.45");
    EXPECT_EQ(names(o.store->archived()), QStringList{"mission-a"});
    EXPECT_FALSE(o.listed("mission-a"));
    o.clock.set(1'700'000'000'000);
    // Archiving an agent that is already archived writes the marker again with the new time.
    o.store->archive(a);
    EXPECT_EQ(support::readAll(o.path("mission-a/archived")), "1700000000.0") << "a whole value keeps its point";
    o.store->unarchive(a);
    EXPECT_FALSE(exists(o.path("mission-a/archived")));
    EXPECT_TRUE(o.listed("mission-a"));

    // A folder that has gone is not made again by a marker.
    Agent gone = a;
    // No folder of this name was ever made, so one found below could only have come from writing a
    // marker.
    gone.name = "mission-gone";
    o.store->setActive(gone, false);
    o.store->archive(gone);
    EXPECT_FALSE(exists(o.path("mission-gone")));
}

TEST(MissionOperations, ModelAndEffortPerMember)
{
    Ops o;
    Mission m = mission("Team");
    m.model = "opus";
    Mission::Satellite scout;
    scout.name = "Scout";
    scout.model = "haiku";
    // Two members share a name but not a model, haiku and sonnet, so a lookup or a change that
    // reached the wrong one would show.
    Mission::Satellite twin = scout;
    twin.model = "sonnet";
    m.satellites = QList<Mission::Satellite>{scout, twin};
    o.missionAgent("mission-t", m, {{"done", "paused\n"}});
    o.store->refresh();
    Agent a = *o.listed("mission-t");

    // No member name means the lead.
    EXPECT_EQ(o.store->model(a, std::nullopt), "opus");
    EXPECT_EQ(o.store->model(a, QString("Scout")), "haiku") << "the first of that name";
    // Reading an unknown member gives none, whereas setting one falls back to the lead, as a case
    // below shows.
    EXPECT_EQ(o.store->model(a, QString("Nobody")), std::nullopt);
    EXPECT_EQ(o.store->effort(a, QString("Scout")), std::nullopt);
    // An agent with no mission record, whose folder does not exist on disk either.
    Agent plain{"plain", Agent::defaultIcon, {}, o.path("plain"), std::nullopt};
    EXPECT_EQ(o.store->model(plain, std::nullopt), std::nullopt);
    o.store->setModel(plain, std::nullopt, "opus");
    EXPECT_TRUE(o.launcher.calls.isEmpty()) << "an agent without a mission is left alone";

    const struct {
        const char* name;
        bool effort;
        std::optional<QString> member;
        QString value;
        // The cases run in order over one file and build on each other. The lead set to sonnet in
        // the first is still sonnet in the second, and becomes haiku in the third.
        std::function<void(const Mission&)> check;
    } cases[] = {
        {"the lead", false, std::nullopt, "sonnet", [](const Mission& r) { EXPECT_EQ(r.model, "sonnet"); }},
        {"a member", false, QString("Scout"), "opus",
         [](const Mission& r) {
             EXPECT_EQ((*r.satellites)[0].model, "opus");
             EXPECT_EQ((*r.satellites)[1].model, "sonnet") << "only the first of that name";
             EXPECT_EQ(r.model, "sonnet");
         }},
        {"an unknown member changes the lead", false, QString("Nobody"), "haiku",
         [](const Mission& r) { EXPECT_EQ(r.model, "haiku"); }},
        {"empty is none", false, QString("Scout"), "",
         [](const Mission& r) { EXPECT_EQ((*r.satellites)[0].model, std::nullopt); }},
        {"a member's effort", true, QString("Scout"), "high",
         [](const Mission& r) {
             EXPECT_EQ((*r.satellites)[0].effort, "high");
             EXPECT_EQ(r.effort, std::nullopt);
         }},
        {"the lead's effort, cleared", true, std::nullopt, "",
         [](const Mission& r) { EXPECT_EQ(r.effort, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.effort)
            o.store->setEffort(a, c.member, c.value);
        else
            o.store->setModel(a, c.member, c.value);
        const auto saved = Mission::decode(support::readAll(o.path("mission-t/mission.json")));
        ASSERT_TRUE(saved);
        c.check(*saved);
        // Exactly one, because engineEnds removed the call of the previous pass.
        ASSERT_EQ(o.launcher.calls.size(), 1);
        EXPECT_EQ(o.launcher.calls[0].args, (QStringList{"mission-init", "mission-t"}));
        o.engineEnds();
        EXPECT_TRUE(o.launcher.calls.isEmpty()) << "never pulls";
        EXPECT_TRUE(exists(o.path("mission-t/done"))) << "keeps the pause";
        // Takes up the record just published, so the next change starts from this one's result.
        a = *o.listed("mission-t");
        EXPECT_EQ(a.mission, saved);
    }
}

// ---------------------------------------------------------------------------------------------
// Team objectives and memory

TEST(MissionOperations, TeamObjectives)
{
    Ops o;
    const QString file = o.dir.path() + "/home/teams.json";
    // These functions work on the file alone, without the store, so the test hands them a log that
    // writes to the rig's list.
    auto log = [&o](const QString& line) { o.logs.append(line); };
    EXPECT_EQ(TeamsFile::objective(file, "Growth"), "") << "no file";

    EXPECT_TRUE(TeamsFile::setObjective(file, "Growth", "Double sign-ups", log));
    EXPECT_TRUE(TeamsFile::setObjective(file, "Ops", "  Keep it up ", log));
    // Teams are in sorted order and there is no newline at the end.
    EXPECT_EQ(support::readAll(file), "{\n  \"Growth\" : {\n    \"objective\" : \"Double sign-ups\"\n  },\n"
                                      "  \"Ops\" : {\n    \"objective\" : \"  Keep it up \"\n  }\n}");
    EXPECT_EQ(TeamsFile::objective(file, "Ops"), "  Keep it up ") << "stored unchanged";
    EXPECT_EQ(TeamsFile::objective(file, "growth"), "") << "names are exact";

    // A team needs a name; an empty one is refused and reported as false.
    EXPECT_FALSE(TeamsFile::setObjective(file, "", "x", log));
    // An empty objective takes the team's whole entry out of the file and counts as success.
    EXPECT_TRUE(TeamsFile::setObjective(file, "Growth", "", log));
    EXPECT_EQ(QJsonDocument::fromJson(support::readAll(file)).object().keys(), QStringList{"Ops"});

    // Other keys of the team's entry go; other teams stay, whatever they hold.
    agenttest::write(file, R"({"Ops": {"objective": "o", "lead": "x"}, "Odd": [1, 2], "Team": {"objective": 3}})");
    EXPECT_EQ(TeamsFile::objective(file, "Ops"), "o") << "an odd entry elsewhere does not hide this one";
    // An objective that is a number and not a string reads as none.
    EXPECT_EQ(TeamsFile::objective(file, "Team"), "");
    // The change starts from what the file holds now, though it was replaced outside these
    // functions. The Ops entry is written anew with its objective alone, which drops "lead".
    EXPECT_TRUE(TeamsFile::setObjective(file, "Ops", "new", log));
    const QJsonObject kept = QJsonDocument::fromJson(support::readAll(file)).object();
    EXPECT_EQ(kept.value("Ops").toObject(), (QJsonObject{{"objective", "new"}}));
    EXPECT_EQ(kept.value("Odd").toArray().size(), 2);
    EXPECT_EQ(kept.value("Team").toObject().value("objective").toInt(), 3);

    // A file that cannot be read is never replaced.
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        // The three are broken syntax, valid JSON that is not an object, and bytes that are not
        // UTF-8.
        SCOPED_TRACE(bad.constData());
        agenttest::write(file, bad);
        o.logs.clear();
        EXPECT_FALSE(TeamsFile::setObjective(file, "Growth", "x", log));
        EXPECT_EQ(support::readAll(file), bad);
        EXPECT_EQ(o.logs, QStringList{"teams: teams.json cannot be read; not saving the objective of Growth"});
        EXPECT_EQ(TeamsFile::objective(file, "Growth"), "");
    }
}

TEST(MissionOperations, Memory)
{
    Ops o;
    o.missionAgent("mission-a", mission("A"));
    o.store->refresh();
    const Agent a = *o.listed("mission-a");
    // No file gives no value, which differs from the empty text an empty file gives below.
    EXPECT_EQ(o.store->memory(a), std::nullopt);
    const struct {
        QByteArray file;
        QString memory;
    } cases[] = {{"", ""}, {"\n  - keep this\n\n", "- keep this"}};
    for (const auto& c : cases) {
        o.file("mission-a/memory.md", c.file);
        // Read from the disk at the time of the call, so no refresh is needed between the cases.
        // Blank space around the text is trimmed.
        EXPECT_EQ(o.store->memory(a), c.memory);
    }
}

// ---------------------------------------------------------------------------------------------
// Runs: seen, rating, deleting a conversation

TEST(MissionOperations, MarkSeenMarksOnlyFinishedUnseenRuns)
{
    Ops o;
    // Lets the probe find a process for pid 77, which backs up the one run that claims to be
    // working.
    o.processes.insert(77, {1, 0});
    o.agent("chat");
    o.run("chat", "20240101-080000", {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}});
    o.run("chat", "20240101-090000", {{"input.md", "q"}, {"status", "working"}, {"pid", "77"}});
    o.run("chat", "20240101-100000", {{"input.md", "q"}, {"status", "error"}});
    o.run("chat", "20240101-110000", {{"input.md", "q"}, {"status", "done"}, {"seen", "x"}});
    o.store->refresh();
    const QList<::Run> runs = o.store->runs().value("chat");
    ASSERT_EQ(runs.size(), 4);

    // All four runs are handed over and the store picks. Only the one that is done and unseen gets
    // a mark; the working run, the failed one and the one already marked do not.
    o.store->markSeen(runs);
    const QString d = o.runDir("chat", "");
    EXPECT_TRUE(exists(d + "20240101-080000/seen"));
    // The marker is an empty file; its being there is what counts.
    EXPECT_EQ(support::readAll(d + "20240101-080000/seen"), "");
    EXPECT_FALSE(exists(d + "20240101-090000/seen"));
    EXPECT_FALSE(exists(d + "20240101-100000/seen"));
    EXPECT_EQ(support::readAll(d + "20240101-110000/seen"), "x") << "an already seen run is left alone";
    for (const ::Run& r : o.store->runs().value("chat")) {
        if (r.id == "20240101-080000") {
            EXPECT_TRUE(r.seen) << "the mark is published";
        }
    }

    // Nothing left to mark: nothing is written and there is no refresh (a new agent stays unseen).
    o.agent("newcomer");
    o.store->markSeen(o.store->runs().value("chat"));
    EXPECT_FALSE(o.listed("newcomer"));

    // Runs from anywhere but this store's run folders are never marked.
    ::Run stray = runs.first();
    stray.dir = o.dir.path() + "/elsewhere";
    // The folder is made so that a missing marker means a refusal and not a failed write.
    QDir().mkpath(stray.dir);
    // The run copied may already be seen and would then be skipped for that reason; clearing the
    // flag leaves its folder as the only ground for refusal.
    stray.seen = false;
    o.store->markSeen({stray});
    EXPECT_FALSE(exists(stray.dir + "/seen"));
}

// Marking runs seen publishes the marks at once without reading the home on the GUI thread;
// a read that was under way saw the home before the marks, so it is dropped and read again.
TEST(MissionOperations, MarkSeenPublishesTheMarksWithoutAReadAndDropsAnOlderRead)
{
    Rig rig;
    rig.agent("chat");
    rig.run("chat", "20240101-080000", {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}});
    struct Held {
        std::function<void()> work, done;
    };
    // Declared ahead of the store, so it outlives the store whose offload writes into it.
    QList<Held> held;
    AgentStore::Deps d = rig.deps();
    // Keeps the two halves of a background read apart, so the test can place the mark between the
    // look at the disk and the landing.
    d.offload = [&held](QObject*, std::function<void()> work, std::function<void()> done) {
        held.append({std::move(work), std::move(done)});
    };
    AgentStore store(d);
    int published = 0;
    QObject::connect(&store, &AgentStore::changed, [&published] { ++published; });
    const Agent chat = *store.chatAgent();
    ASSERT_EQ(store.unread(chat), 1);

    // On disk before the background read begins, so that read finds it, but it must not be
    // published until a read is allowed to land.
    rig.agent("newcomer");
    store.refreshSoon();
    ASSERT_EQ(held.size(), 1);
    // The result is ready but not landed, and it holds the chat run as unread.
    held[0].work(); // the read under way: before the mark

    store.markSeen(store.runs().value("chat"));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(store.unread(chat), 0);
    EXPECT_TRUE(store.unreadRuns().isEmpty());
    EXPECT_FALSE(store.agentNamed("newcomer")) << "nothing was read for the mark";

    // The entry leaves the list before its landing runs, so the read the landing asks for is the
    // single one counted below. Publishing the old result would have brought the unread count back
    // to 1.
    held.takeFirst().done(); // the older read lands: dropped, and the home read again
    EXPECT_EQ(store.unread(chat), 0);
    ASSERT_EQ(held.size(), 1);
    held[0].work();
    held.takeFirst().done();
    EXPECT_TRUE(store.agentNamed("newcomer"));
    EXPECT_EQ(store.unread(chat), 0) << "the run read again has its mark";
    EXPECT_TRUE(store.runs().value("chat").first().seen);
}

// The unread list kept between publishes loses just the runs marked seen, in its order, as a
// fresh read of the home lists them; the marks of one mission leave the others' runs alone.
TEST(MissionOperations, MarkSeenLeavesTheUnreadListAsAFreshReadListsIt)
{
    Ops o;
    for (const char* name : {"mission-a", "mission-b"})
        o.agent(name);
    // Index 8 is the letter after "mission-", so the two agents' runs alternate in time: 080000
    // for a, 080100 for b, 081000 for a, and so on. Taking out runs of one mission therefore
    // leaves gaps in the middle of the mixed list.
    for (int i = 0; i < 4; ++i)
        for (const char* name : {"mission-a", "mission-b"})
            o.run(name, QStringLiteral("20240101-08%1%2").arg(i).arg(name[8] == 'a' ? "000" : "100"),
                  {{"kind", "pull"}, {"status", "done"}, {"result.md", "## Found\n"}, {"input.md", "q"}});
    o.store->refresh();
    ASSERT_EQ(o.store->unreadRuns().size(), 8); // kept from here on

    // Two of mission-a's runs, the newest and one in the middle.
    const QList<::Run> a = o.store->runs().value("mission-a");
    ASSERT_EQ(a.size(), 4);
    o.store->markSeen({a[0], a[2]});
    const QList<AgentStore::Unread> kept = o.store->unreadRuns();

    // A second store over the same home, which knows the marks only from the files. Of the eight
    // runs, six are left.
    const std::unique_ptr<AgentStore> fresh = o.make();
    const QList<AgentStore::Unread> read = fresh->unreadRuns();
    ASSERT_EQ(read.size(), 6);
    // Compares the order as well as the entries.
    EXPECT_EQ(kept, read);
    for (const AgentStore::Unread& u : kept)
        EXPECT_NE(u.run.dir, a[0].dir);

    // Marked seen from a list taken before: nothing left to take out, the rest stays.
    o.store->markSeen({a[0]});
    EXPECT_EQ(o.store->unreadRuns(), read);
}

TEST(MissionOperations, RateKeepsTheLastVerdict)
{
    Ops o;
    o.agent("chat");
    o.run("chat", "20240101-080000", {{"input.md", "q"}, {"status", "done"}});
    o.store->refresh();
    // Taken before any rating exists, yet its rating() gives the new verdict below: it reads the
    // file when asked, so no refresh is needed.
    const ::Run r = o.store->runs().value("chat").first();
    o.store->rate(r, "useful");
    EXPECT_EQ(support::readAll(r.dir + "/rating"), "useful\n");
    EXPECT_EQ(r.rating(), "useful");
    // Replaces the file's content and does not add a second line.
    o.store->rate(r, "not");
    EXPECT_EQ(support::readAll(r.dir + "/rating"), "not\n");
    EXPECT_EQ(o.logs, (QStringList{"rated 20240101-080000: useful", "rated 20240101-080000: not"}));
}

TEST(MissionOperations, DeletingAConversationKeepsAWorkingTurn)
{
    Ops o;
    o.processes.insert(77, {1, 0});
    o.agent("chat");
    o.run("chat", "20240101-080000", {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}, {"session_id", "s"}});
    o.run("chat", "20240101-090000",
          {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}, {"resume", "s"}, {"session_id", "s"}});
    o.run("chat", "20240101-100000",
          {{"input.md", "q"},
           {"status", "working"},
           {"pid", "77"},
           {"kind", "chat"},
           {"resume", "s"},
           {"session_id", "s"}});
    o.store->refresh();
    const QList<Conversation> talks = o.store->conversations(*o.listed("chat"));
    ASSERT_EQ(talks.size(), 1);
    // The later two turns resume session s, which ties all three runs into one conversation.
    ASSERT_EQ(talks[0].turns.size(), 3);

    o.store->deleteConversation(talks[0]);
    // The finished turns go oldest first, each as a whole run folder.
    EXPECT_EQ(o.trashed, (QStringList{o.runDir("chat", "20240101-080000"), o.runDir("chat", "20240101-090000")}));
    EXPECT_EQ(agenttest::ids(o.store->runs().value("chat")), QStringList{"20240101-100000"});

    // Nothing to move: still a refresh.
    o.trashed.clear();
    o.agent("newcomer");
    // The new agent tells whether a read took place: it is on disk but unlisted until then.
    o.store->deleteConversation(Conversation{});
    EXPECT_TRUE(o.trashed.isEmpty());
    EXPECT_TRUE(o.listed("newcomer"));
}

// ---------------------------------------------------------------------------------------------
// Mode and screenshot

TEST(MissionOperations, SetModeWritesPublishesAndLogs)
{
    Ops o;
    QSignalSpy spy(o.store.get(), &AgentStore::modeChanged);
    o.store->setMode(QString("calm"));
    EXPECT_EQ(support::readAll(o.modeFile()), "calm\n");
    EXPECT_EQ(o.store->mode(), "calm");
    // Reads the mode back from the file, to show that the value published by setMode and the
    // stored one agree.
    o.store->refresh();
    EXPECT_EQ(o.store->mode(), "calm");
    o.store->setMode(std::nullopt);
    EXPECT_EQ(support::readAll(o.modeFile()), "\n");
    EXPECT_EQ(o.store->mode(), std::nullopt);
    o.store->refresh();
    EXPECT_EQ(o.store->mode(), std::nullopt) << "the empty line reads back as none";
    // One signal for each change; the two refreshes found the mode unchanged and add none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(o.logs, (QStringList{"mode calm", "mode none"}));
}

// The first case lists alpha ahead of chat, so taking simply the first agent would fail. The
// second makes beta before alpha, so the order is by name and not by creation.
TEST(MissionOperations, AttachHandsTheScreenshotToTheAssistantElseTheFirstAgent)
{
    const struct {
        const char* name;
        QStringList agents;
        const char* target; // nullptr: nobody
    } cases[] = {
        {"the assistant", {"alpha", "chat", "zed"}, "chat"},
        {"no assistant", {"beta", "alpha"}, "alpha"},
        {"no agents", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ops o;
        for (const QString& a : c.agents)
            o.agent(a);
        o.store->refresh();
        QStringList shown;
        o.store->setAgentShower([&shown](const Agent& a) { shown.append(a.name); });
        o.store->attach("PNG");
        if (!c.target) {
            EXPECT_EQ(o.store->pendingImage(), std::nullopt);
            // A counter that goes up with each accepted screenshot, and so stays at 0 when nobody
            // takes it.
            EXPECT_EQ(o.store->newChatRequest(), 0);
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(o.logs, QStringList{"no agent to take the screenshot"});
            // The target is null here, and the checks below would use it as text.
            continue;
        }
        EXPECT_EQ(o.store->pendingImage(), (AgentStore::PendingImage{c.target, "PNG"}));
        EXPECT_EQ(o.store->newChatRequest(), 1);
        EXPECT_EQ(shown, QStringList{c.target});
        EXPECT_EQ(o.logs, QStringList{QString("screenshot waiting in ") + c.target});
    }
}

// ---------------------------------------------------------------------------------------------
// With the real engine program

struct OperationsEngine {
    // Declared first because the temporary folder's path is built from it, and so destroyed last,
    // after the launcher and the store that use it.
    Rig rig;
    QString temp = rig.dir.path() + "/private";
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;

    explicit OperationsEngine(const QString& root)
    {
        foundation::ensurePrivateFolder(temp);
        EngineLauncher::Deps l;
        l.root = root;
        // Points the engine at the rig's folders instead of the user's home. On the search path
        // the rig's own bin comes first, followed by the system folders alone.
        l.environment = [this] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", rig.dir.path());
            env.insert("ZEPHLE_HOME", rig.dir.path() + "/home");
            env.insert("PATH", rig.dir.path() + "/bin:/usr/bin:/bin");
            return env;
        };
        // Reports that there is no claude program; mission-init still ends with exit code 0
        // without it.
        l.claudePath = [] { return std::optional<QString>(); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { rig.logs.append(line); };
        l.ended = [this] {
            // The launcher is made before the store and is destroyed after it, so a helper's end
            // may be reported while there is no store to refresh.
            if (store)
                store->refresh();
        };
        launcher = std::make_unique<EngineLauncher>(std::move(l));
        auto deps = rig.deps();
        // Replaces the launcher the rig's dependencies came with by the real one.
        deps.launcher = launcher.get();
        QDir().mkpath(rig.home());
        store = std::make_unique<AgentStore>(deps);
    }
    // Resetting leaves the pointer null before the launcher is destroyed, so the test in the ended
    // callback still gives a true answer if a helper's end is reported during that time.
    ~OperationsEngine() { store.reset(); }

    std::optional<Agent> listed(const QString& name) const
    {
        for (const Agent& a : store->agents())
            if (a.name == name)
                return a;
        return std::nullopt;
    }
};

TEST(MissionOperations, ASavedMissionAppearsAfterTheEnginesMissionInit)
{
    const QString root = support::engineRoot();
    // Fails at once with the reason when the engine is not there, instead of waiting out the 20
    // seconds below.
    ASSERT_TRUE(QFileInfo(root + "/bin/zephle").isExecutable()) << "the engine is built into " << qPrintable(root);
    OperationsEngine e(root);
    Mission m = mission("Daily AI News!", "Track what changed in AI today.");
    m.sources.reddit = {"MachineLearning"};
    e.store->save(m, std::nullopt, false, false);
    // mission-init runs as a separate process and its end has not been handled yet.
    EXPECT_FALSE(e.listed("mission-daily-ai-news"));
    // Keeps the event loop turning until the agent is listed, for at most 20 seconds. On failure
    // the collected log is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.listed("mission-daily-ai-news").has_value(); }, 20000))
        << qPrintable(e.rig.logs.join('\n'));
    const Agent a = *e.listed("mission-daily-ai-news");
    EXPECT_EQ(a.mission, m);
    EXPECT_EQ(a.summary, "Track what changed in AI today.");
    const QString dir = e.rig.home() + "/mission-daily-ai-news";
    // This heading does not occur in the plain persona the store writes by itself, so it tells the
    // two apart.
    EXPECT_TRUE(support::readAll(dir + "/persona.md").contains("## How you work"))
        << "the engine's persona, not the stand-in";
    EXPECT_TRUE(exists(dir + "/agent.json"));
    EXPECT_EQ(support::readAll(dir + "/mission.json"), m.encode());
    EXPECT_TRUE(e.rig.logs.contains("helper mission-init exit=0")) << qPrintable(e.rig.logs.join('\n'));
    // Joined into one text to look for part of a line; asking the list itself would match whole
    // lines only.
    EXPECT_FALSE(e.rig.logs.join('\n').contains("not prepared by the engine"));
}

TEST(MissionOperations, ASavedMissionAppearsWhenTheEngineIsMissing)
{
    // Serves only to give an existing folder in which no engine can be found.
    Rig scratch;
    OperationsEngine e(scratch.dir.path() + "/no-engine-here");
    e.store->save(mission("Parcel"), std::nullopt, true, false);
    // The launch goes through the real launcher and fails; the store then writes the plain persona
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.listed("mission-parcel").has_value(); }, 20000))
        << qPrintable(e.rig.logs.join('\n'));
    // With an empty brief the title serves as the summary as well.
    EXPECT_EQ(support::readAll(e.rig.home() + "/mission-parcel/persona.md"), "# Parcel\n\n> Parcel\n");
    EXPECT_TRUE(
        e.rig.logs.contains("mission: mission-parcel was not prepared by the engine; listed with a plain persona"));
    // The save asked for a pull, so this shows the request was dropped and is not still running.
    EXPECT_EQ(e.launcher->running(), 0) << "nothing was pulled";
}

} // namespace
