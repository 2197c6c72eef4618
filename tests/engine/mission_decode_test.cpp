// mission.json is decoded as strictly as the app decodes it: a file the app hides is never
// pulled, and the refusal names the first member that is wrong, in the app's words.
#include "engine_home.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Pairs the text of a mission.json with the verdict expected from mission-init. Faults inside
// nested records are prefixed with their path, as in satellites[0]: sources: "reddit", and list
// entries count from 0. Numbers are judged by value: 3.0 passes as an integer, 1.5 does not, and
// 1e300 is refused although it is whole, being too large for one. Unknown members such as "extra"
// are ignored. Null stands for an absent optional member, but not for the title or for an entry of
// a list.
struct DecodeCase {
    const char* mission;
    // Only the words after "cannot be read: "; the test adds the rest of the line. When several
    // members are wrong, the reading order decides and not the order in the text: with "tags"
    // written before "brief", "brief" is still the one named.
    const char* error; // nullptr: the app decodes it
};

// One row per rule of the app's reader: required title, optional members where null means
// absent, the type of every member of every nested record, and the first fault named.
const DecodeCase kCases[] = {
    {R"({"title": "T"})", nullptr},
    {R"({"title": "T", "brief": null, "icon": null, "kind": null, "sources": null, "satellites": null,
         "schedule": null, "watch": null, "model": null, "effort": null, "tags": null, "role": null,
         "circle": null, "objective": null, "plugins": null})",
     nullptr},
    {R"({"title": "T", "schedule": {"everyHours": 3.0, "weekdays": [2, 3.0], "startAt": 1.5e9, "dailyAt": "08:00"}})",
     nullptr},
    {R"({"title": "A\/B", "sources": {"web": ["https:\/\/isocpp.org"], "mine": false, "track": []}, "extra": {"x": 1}})",
     nullptr},
    {R"({"title": "T", "satellites": [{}, {"name": "Scout", "sources": null, "model": "haiku"}], "watch": {}})",
     nullptr},
    {R"([{"title": "T"}])", "top level is not an object"},
    {R"({})", R"("title" is missing)"},
    {R"({"title": null})", R"("title" is null)"},
    {R"({"title": 7})", R"("title" is not a string)"},
    {R"({"title": "T", "brief": 1})", R"("brief" is not a string)"},
    {R"({"title": "T", "icon": false})", R"("icon" is not a string)"},
    {R"({"title": "T", "kind": ["watch"]})", R"("kind" is not a string)"},
    {R"({"title": "T", "sources": []})", R"("sources" is not an object)"},
    {R"({"title": "T", "sources": {"reddit": "cpp"}})", R"(sources: "reddit" is not a list of strings)"},
    {R"({"title": "T", "sources": {"web": ["a", 1]}})", R"(sources: "web" is not a list of strings)"},
    {R"({"title": "T", "sources": {"hn": 5}})", R"(sources: "hn" is not a string)"},
    {R"({"title": "T", "sources": {"mine": "yes"}})", R"(sources: "mine" is not a boolean)"},
    {R"({"title": "T", "sources": {"track": [null]}})", R"(sources: "track" is not a list of strings)"},
    {R"({"title": "T", "satellites": {}})", R"("satellites" is not an array)"},
    {R"({"title": "T", "satellites": [1]})", "satellites[0] is not an object"},
    {R"({"title": "T", "satellites": [{"name": "A"}, {"name": 2}]})", R"(satellites[1]: "name" is not a string)"},
    {R"({"title": "T", "satellites": [{"sources": {"reddit": [1]}}]})",
     R"(satellites[0]: sources: "reddit" is not a list of strings)"},
    {R"({"title": "T", "satellites": [{"model": 1}]})", R"(satellites[0]: "model" is not a string)"},
    {R"({"title": "T", "satellites": [{"effort": true}]})", R"(satellites[0]: "effort" is not a string)"},
    {R"({"title": "T", "schedule": "daily"})", R"("schedule" is not an object)"},
    {R"({"title": "T", "schedule": {"everyHours": 1.5}})", R"(schedule: "everyHours" is not an integer)"},
    {R"({"title": "T", "schedule": {"everyMinutes": "15"}})", R"(schedule: "everyMinutes" is not an integer)"},
    {R"({"title": "T", "schedule": {"everyDays": 1e300}})", R"(schedule: "everyDays" is not an integer)"},
    {R"({"title": "T", "schedule": {"weekdays": [1, "2"]}})", R"(schedule: "weekdays" is not a list of integers)"},
    {R"({"title": "T", "schedule": {"weekdays": 3}})", R"(schedule: "weekdays" is not an array)"},
    {R"({"title": "T", "schedule": {"startAt": "now"}})", R"(schedule: "startAt" is not a number)"},
    {R"({"title": "T", "schedule": {"onceAt": true}})", R"(schedule: "onceAt" is not a number)"},
    {R"({"title": "T", "schedule": {"dailyAt": 8}})", R"(schedule: "dailyAt" is not a string)"},
    {R"({"title": "T", "watch": "delivered"})", R"("watch" is not an object)"},
    {R"({"title": "T", "watch": {"until": 1}})", R"(watch: "until" is not a string)"},
    {R"({"title": "T", "role": 1})", R"("role" is not a string)"},
    {R"({"title": "T", "circle": {}})", R"("circle" is not a string)"},
    {R"({"title": "T", "objective": []})", R"("objective" is not a string)"},
    {R"({"title": "T", "plugins": "sales"})", R"("plugins" is not a list of strings)"},
    {R"({"title": "T", "model": 5})", R"("model" is not a string)"},
    {R"({"title": "T", "effort": 1})", R"("effort" is not a string)"},
    {R"({"title": "T", "tags": [1]})", R"("tags" is not a list of strings)"},
    // Of several faults, the one the app meets first.
    {R"({"title": "T", "tags": [1], "brief": 2})", R"("brief" is not a string)"},
    {R"({"title": "T", "model": 1, "watch": 2, "sources": 3})", R"("sources" is not an object)"},
};

TEST(MissionDecode, TheEngineReadsAMissionExactlyWhenTheAppDoes)
{
    EngineHome h;
    int n = 0;
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.mission);
        // All cases share one home, so each gets a folder of its own. Otherwise a persona.md made
        // by an accepted case would still be there when a refused one is checked.
        const QString folder = QStringLiteral("mission-%1").arg(n++);
        QDir().mkpath(h.agentDir(folder));
        ASSERT_TRUE(h.write(h.agentDir(folder) + "/mission.json", c.mission));
        const EngineResult r = h.run({"mission-init", folder});
        // A null error means the mission must be accepted, which shows in the exit code and in the
        // persona.md that makes the folder an agent.
        if (!c.error) {
            EXPECT_EQ(r.code, 0) << r.err.constData();
            EXPECT_TRUE(QFileInfo::exists(h.agentDir(folder) + "/persona.md"));
            continue;
        }
        EXPECT_EQ(r.code, 1);
        // The whole of the error output is compared, so a second message would fail too. For the
        // sixth row it reads: zephle: mission-5's mission.json cannot be read: top level is not an
        // object.
        EXPECT_EQ(r.err.toStdString(),
                  ("zephle: " + folder + "'s mission.json cannot be read: " + c.error + "\n").toStdString());
        // The refusal has to come before anything is written to the folder.
        EXPECT_FALSE(QFileInfo::exists(h.agentDir(folder) + "/persona.md")) << "not made an agent";
    }
}

// Covers text that fails in the JSON parser, before any rule about members applies. The parser's
// own wording in the middle of the message is left open; only the start and the offset are fixed.
TEST(MissionDecode, TextThatIsNotJsonIsRefusedWithWhereItBreaks)
{
    EngineHome h;
    QDir().mkpath(h.agentDir("m"));
    ASSERT_TRUE(h.write(h.agentDir("m") + "/mission.json", R"({"title": "T",)"));
    const EngineResult r = h.run({"mission-init", "m"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("zephle: m's mission.json cannot be read: ")) << r.err.constData();
    // The text is 14 bytes long and stops after the comma, so the offset points just past its last
    // byte, where the next member should begin.
    EXPECT_TRUE(r.err.endsWith(" at offset 14\n")) << r.err.constData();
}

// Applies the strict reading to pull, on an agent that already exists. One wrong member is enough
// to refuse the whole mission, even though its "web" list is well formed.
TEST(MissionDecode, AMissionTheAppCannotReadIsNeverPulled)
{
    // Before, the engine read this loosely (the reddit text ignored) and ran it.
    EngineHome h;
    h.addAgent("m", R"({"title": "News", "sources": {"reddit": "cpp", "web": ["isocpp.org"]}})");
    const EngineResult r = h.run({"pull", "m"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // The wording is the same as mission-init gives for this fault in the table above.
    EXPECT_EQ(r.err, "zephle: m's mission.json cannot be read: sources: \"reddit\" is not a list of strings\n");
    // The refusal comes before a run is recorded, so no empty or failed run is left behind.
    EXPECT_TRUE(h.runIds("m").isEmpty());
}

} // namespace
