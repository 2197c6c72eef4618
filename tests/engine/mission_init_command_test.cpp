// `mission-init`: a saved mission folder becomes an agent (persona.md, agent.json's tool
// lists) and its mission.json is only read.
#include "engine_home.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// A mission folder as the app's save leaves it: mission.json and nothing else.
void saveMission(EngineHome& h, const QString& folder, const QByteArray& mission)
{
    // The folder must exist before the file can be written. For a folder that is already there
    // this changes nothing, so a second save replaces mission.json and leaves persona.md and
    // agent.json as they were.
    QDir().mkpath(h.agentDir(folder));
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(h.write(h.agentDir(folder) + "/mission.json", mission));
}

// A missing or unreadable agent.json gives an empty object, so the checks on its members then
// fail.
QJsonObject settings(const EngineHome& h, const QString& folder)
{
    return QJsonDocument::fromJson(h.read(h.agentDir(folder) + "/agent.json")).object();
}

// Tells whether a file was replaced. Writing a new file and renaming it over the old one changes
// the inode number even when the bytes are equal, which comparing contents would not show. 0 means
// the file could not be examined.
quint64 inode(const QString& path)
{
    // The word struct is needed, because stat alone names the function.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

TEST(MissionInitCommand, MakesASavedMissionAnAgentWithoutTouchingItsMission)
{
    EngineHome h;
    // The uneven spacing is deliberate input: parsing this and writing it out again would change
    // the bytes, which the comparison with the file below would catch. The brief starts with an
    // empty line and an indent to test how the summary is picked.
    const QByteArray mission
        = "{\n  \"brief\" : \"\\n  Track AI news daily.\\nSecond line.\",\n  \"title\" : \"Daily AI News\"\n}";
    saveMission(h, "mission-daily-ai-news", mission);
    const EngineResult r = h.run({"mission-init", "mission-daily-ai-news"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());

    const QString dir = h.agentDir("mission-daily-ai-news");
    const QString persona = QString::fromUtf8(h.read(dir + "/persona.md"));
    // The summary is the first line of the brief that has text, trimmed; "Second line." is not
    // part of it.
    EXPECT_TRUE(persona.startsWith("# Daily AI News\n\n> Track AI news daily.\n")) << qPrintable(persona);
    EXPECT_TRUE(persona.contains("## How you work")) << "the standing instructions of a mission agent";
    EXPECT_EQ(h.read(dir + "/mission.json"), mission) << "the mission file is the app's";

    const QJsonObject s = settings(h, "mission-daily-ai-news");
    // This test writes no toolbox.json, so these two are the tools an agent gets without one.
    EXPECT_EQ(s.value("tools").toArray(), QJsonArray({"WebSearch", "WebFetch"}));
    EXPECT_EQ(s.value("mcp").toArray(), QJsonArray{"zephle"}) << "the engine's own tools come through its server";
}

TEST(MissionInitCommand, BringsTheHeadingAndSummaryUpToDateAndKeepsTheRest)
{
    EngineHome h;
    saveMission(h, "m", R"({"title": "Old title", "brief": "Old brief."})");
    ASSERT_EQ(h.run({"mission-init", "m"}).code, 0);
    const QString personaPath = h.agentDir("m") + "/persona.md";

    // Someone adds a note of their own; the next save changes title and brief.
    ASSERT_TRUE(h.write(personaPath, h.read(personaPath) + "\nAlways answer in French.\n"));
    saveMission(h, "m", R"({"title": "New title", "brief": "New brief."})");
    ASSERT_EQ(h.run({"mission-init", "m"}).code, 0);
    const QString persona = QString::fromUtf8(h.read(personaPath));
    EXPECT_TRUE(persona.startsWith("# New title\n\n> New brief.\n")) << qPrintable(persona);
    EXPECT_TRUE(persona.contains("Always answer in French."));
    // A second run must find the instructions already there and not append them again.
    EXPECT_EQ(persona.count("## How you work"), 1);
    EXPECT_FALSE(persona.contains("Old"));

    // Nothing changed: nothing is written, so the app's refresh sees no change either.
    const quint64 before = inode(personaPath);
    const quint64 settingsBefore = inode(h.agentDir("m") + "/agent.json");
    ASSERT_EQ(h.run({"mission-init", "m"}).code, 0);
    EXPECT_EQ(inode(personaPath), before);
    EXPECT_EQ(inode(h.agentDir("m") + "/agent.json"), settingsBefore);
}

TEST(MissionInitCommand, CompletesAPlainPersonaTheAppWrote)
{
    // What the app writes when the engine could not prepare a saved mission.
    EngineHome h;
    saveMission(h, "m", R"({"title": "Parcel", "brief": ""})");
    ASSERT_TRUE(h.write(h.agentDir("m") + "/persona.md", "# Parcel\n\n> Parcel\n"));
    ASSERT_EQ(h.run({"mission-init", "m"}).code, 0);
    const QString persona = QString::fromUtf8(h.read(h.agentDir("m") + "/persona.md"));
    // With an empty brief the title serves as the summary. The instructions are added below it
    // after one blank line.
    EXPECT_TRUE(persona.startsWith("# Parcel\n\n> Parcel\n\n## How you work")) << qPrintable(persona);
}

TEST(MissionInitCommand, ListsTheSwitchedOnToolsAndKeepsOtherSettings)
{
    EngineHome h;
    saveMission(h, "m", R"({"title": "Weather"})");
    ASSERT_TRUE(
        h.write(h.agentDir("m") + "/agent.json", R"({"icon": "cloud.sun", "hidden": false, "tools": ["Old"]})"));
    // Only the entry of agent "m" counts, so Bash from "other" must not show up. WebFetch is on
    // and goes into "tools"; weather is on too, but it is served by the engine and is reached
    // through "mcp".
    ASSERT_TRUE(h.write(h.dataHome() + "/toolbox.json",
                        R"({"m": {"weather": true, "WebFetch": true, "WebSearch": false}, "other": {"Bash": true}})"));
    ASSERT_EQ(h.run({"mission-init", "m"}).code, 0);
    const QJsonObject s = settings(h, "m");
    EXPECT_EQ(s.value("icon").toString(), "cloud.sun");
    // Compared as a JSON value, because toBool() would also give false if the member had been
    // lost.
    EXPECT_EQ(s.value("hidden"), QJsonValue(false));
    // The list is replaced and not merged, so "Old" is gone.
    EXPECT_EQ(s.value("tools").toArray(), QJsonArray({"WebFetch"}));
    EXPECT_EQ(s.value("mcp").toArray(), QJsonArray({"zephle"}));
}

TEST(MissionInitCommand, LeavesAnAgentJsonItCannotReadAlone)
{
    EngineHome h;
    saveMission(h, "m", R"({"title": "T"})");
    ASSERT_TRUE(h.write(h.agentDir("m") + "/agent.json", "{not json"));
    const EngineResult r = h.run({"mission-init", "m"});
    // An unreadable settings file does not fail the command: the persona is still made, and the
    // file keeps its bytes.
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(h.read(h.agentDir("m") + "/agent.json"), "{not json");
    EXPECT_TRUE(QFileInfo::exists(h.agentDir("m") + "/persona.md"));
}

TEST(MissionInitCommand, RefusesWhatIsNoMissionFolder)
{
    EngineHome h;
    QDir().mkpath(h.agentDir("empty"));
    saveMission(h, "broken", R"({"brief": "no title"})");
    // This folder does hold a valid mission one level down, yet the name _trash itself must be
    // refused.
    QDir().mkpath(h.dataHome() + "/agents/_trash/mission-x");
    h.write(h.dataHome() + "/agents/_trash/mission-x/mission.json", R"({"title": "X"})");
    const struct {
        QStringList args;
        // 2 is for a wrong command line or folder name, 1 for a proper name whose mission is
        // absent or unreadable.
        int code;
        const char* err;
        // Null where the command line names no folder that could be checked.
        const char* folder; // must not have become an agent
    } cases[] = {
        {{"mission-init"}, 2, "zephle: mission-init needs <folder>\n", nullptr},
        {{"mission-init", "a", "b"}, 2, "zephle: unknown option b for mission-init\n", nullptr},
        {{"mission-init", "../escape"}, 2, "zephle: not a mission folder: ../escape\n", nullptr},
        {{"mission-init", "_trash"}, 2, "zephle: not a mission folder: _trash\n", "_trash"},
        {{"mission-init", "empty"}, 1, "zephle: empty has no mission\n", "empty"},
        {{"mission-init", "missing"}, 1, "zephle: missing has no mission\n", "missing"},
        {{"mission-init", "broken"},
         1,
         "zephle: broken's mission.json cannot be read: \"title\" is missing\n",
         "broken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, c.err);
        if (c.folder) {
            EXPECT_FALSE(QFileInfo::exists(h.agentDir(c.folder) + "/persona.md"));
        }
    }
    // Taken from the agents folder, ../escape would end up here, directly in the data home.
    EXPECT_FALSE(QFileInfo::exists(h.dataHome() + "/escape"));
}

} // namespace
