// Reading the engine's "draft-mission" answer into a draft: the engine's own output, odd and
// missing members, schedule words, and the blank made of underscore runs.
#include "base/mission_editor/draft_reader.h"
#include "base/agents/agent_engine.h"
#include "base/mission_editor/schedule_presets.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Feeds JSON answers through the engine's parser and the draft reader, then looks at the draft and
// at the mission it would store. A good answer fills the texts, the agents and the schedule; a
// missing or mistyped member falls back to a default, with the user's own goal standing in for the
// brief. Runs of underscores become a single named blank that the user has to fill before the
// mission is complete. The moment and the zone are fixed, so the times can be compared exactly.
const QTimeZone kReaderZone("Europe/Berlin");
// It is built from the zone above, so it has to stay below it: constants in one source file are
// set up from top to bottom.
const MissionDraft::Context kReaderNow{QDateTime(QDate(2026, 3, 10), QTime(10, 30), kReaderZone), kReaderZone};
const QString kGoal = QStringLiteral("Tell me when the M5 MacBook Air is under $900 at Costco");

// A parse failure is reported but does not stop the test; the empty object lets the reader go on
// with its fallbacks.
QJsonObject object(const char* json)
{
    const auto parsed = AgentEngine::parseDraft(QByteArray(json));
    EXPECT_TRUE(parsed) << json;
    return parsed.value_or(QJsonObject());
}

MissionDraft read(const char* json) { return DraftReader::read(object(json), kGoal, kReaderNow); }

// Lines as the engine prints them: compact, keys sorted, every member of its own type.
const char* const kWatch
    = R"({"agents":[{"hn":"","name":"costco","reddit":[],"web":["M5 MacBook Air price site:costco.com","MacBook Air deals"]}],)"
      R"("brief":"Check the Costco price of the M5 MacBook Air.","kind":"watch","schedule":"4h",)"
      R"("title":"M5 MacBook Air at Costco","until":"the price is below $900"})"
      "\n";
// The runs of underscores differ in length on purpose, four in one place and eight in another, and
// both have to end up as the same blank.
const char* const kTeam
    = R"({"agents":[{"hn":"","name":"locals","reddit":["____"],"web":[]},)"
      R"({"hn":"coffee roasting","name":"news","reddit":[],"web":["best roasters in ________"]}],)"
      R"("brief":"New coffee places worth a visit.","kind":"orbit","schedule":"daily18","title":"Coffee in ____","until":""})"
      "\n";

TEST(DraftReader, EngineOutputSingleAgent)
{
    const MissionDraft d = read(kWatch);
    EXPECT_EQ(d.templateId, QString("goal"));
    EXPECT_FALSE(d.name);
    EXPECT_EQ(d.title, "M5 MacBook Air at Costco");
    EXPECT_EQ(d.brief, "Check the Costco price of the M5 MacBook Air.");
    EXPECT_EQ(d.kind, "watch");
    EXPECT_EQ(d.until, "the price is below $900");
    EXPECT_EQ(d.schedule, SchedulePresets::every4Hours);
    // A fatal check, because the lines after it index the list and would read past its end if the
    // size were wrong.
    ASSERT_EQ(d.satellites.size(), 1);
    EXPECT_EQ(d.satellites[0].name, ""); // a lone agent is the mission itself
    EXPECT_EQ(d.satellites[0].web, "M5 MacBook Air price site:costco.com, MacBook Air deals");
    EXPECT_TRUE(d.blanks.isEmpty());
    EXPECT_TRUE(DraftReader::blanksLeft(d).isEmpty());

    const Mission m = d.mission();
    // The stop condition reaches the stored mission only through the watch member, which depends
    // on the kind.
    EXPECT_EQ(m.watch, Mission::Watch{"the price is below $900"});
    EXPECT_EQ(m.sources.web, QStringList({"M5 MacBook Air price site:costco.com", "MacBook Air deals"}));
}

TEST(DraftReader, EngineOutputTeamWithBlank)
{
    MissionDraft d = read(kTeam);
    EXPECT_EQ(d.schedule, SchedulePresets::everyDay);
    // The word daily18 sets two things, the every-day preset and the hour: 18:00 on the day of the
    // fixed moment, in its zone.
    EXPECT_EQ(d.time, QDateTime(QDate(2026, 3, 10), QTime(18, 0), kReaderZone));
    ASSERT_EQ(d.satellites.size(), 2);
    EXPECT_EQ(d.satellites[0].name, "locals");
    EXPECT_EQ(d.satellites[1].hn, "coffee roasting");
    EXPECT_EQ(d.title, "Coffee in {detail}");
    EXPECT_EQ(d.satellites[0].reddit, "{detail}");
    EXPECT_EQ(d.satellites[1].web, "best roasters in {detail}");
    // Three texts hold underscores, yet there is one blank, so a single value fills all of them.
    ASSERT_EQ(d.blanks.size(), 1);
    EXPECT_EQ(d.blanks[0], DraftReader::goalBlank());
    EXPECT_EQ(d.blanks[0].label, "Fill in");
    EXPECT_EQ(d.blanks[0].prompt, "what only you know (a product, a number, a link)");
    EXPECT_EQ(DraftReader::blanksLeft(d), QStringList{"detail"});
    EXPECT_TRUE(d.missingBlanks());

    // The spaces around the value are there to show that it is trimmed before it replaces the
    // placeholder: the title becomes "Coffee in Lisbon", with single spaces.
    d.blanks[0].value = QStringLiteral(" Lisbon ");
    EXPECT_TRUE(DraftReader::blanksLeft(d).isEmpty());
    const Mission m = d.mission();
    EXPECT_EQ(m.title, "Coffee in Lisbon");
    EXPECT_EQ(m.satellites->at(0).sources.reddit, QStringList{"Lisbon"});
    EXPECT_EQ(m.satellites->at(1).sources.web, QStringList{"best roasters in Lisbon"});
    EXPECT_EQ(m.schedule->dailyAt, QString("18:00"));
}

TEST(DraftReader, EmptyObjectFallsBack)
{
    const MissionDraft d = read("{}");
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(d.brief, kGoal);
    EXPECT_EQ(d.kind, "orbit");
    EXPECT_EQ(d.until, "");
    EXPECT_EQ(d.schedule, SchedulePresets::everyDay);
    // Compared with a new draft at the same moment rather than with a written hour, so it follows
    // the draft's default if that changes.
    EXPECT_EQ(d.time, MissionDraft(kReaderNow).time);
    ASSERT_EQ(d.satellites.size(), 1);
    // Compared by content, as two satellites made separately have different ids.
    EXPECT_TRUE(d.satellites[0].sameAs(MissionDraft::Satellite()));
    EXPECT_TRUE(d.blanks.isEmpty());
}

TEST(DraftReader, Members)
{
    // Each row carries its own checks, as the rows look at different members. The function returns
    // void because the fatal checks inside some of them need that; such a check leaves only its
    // own row.
    struct MemberCase {
        const char* json;
        std::function<void(const MissionDraft&)> check;
    };
    const MemberCase cases[] = {
        {R"({"kind":"heartbeat"})", [](const MissionDraft& d) { EXPECT_EQ(d.kind, "orbit"); }},
        {R"({"kind":"Watch"})", [](const MissionDraft& d) { EXPECT_EQ(d.kind, "orbit"); }},
        {R"({"kind":"task"})", [](const MissionDraft& d) { EXPECT_EQ(d.kind, "task"); }},
        {R"({"kind":3,"title":7,"brief":["x"],"until":false})",
         [](const MissionDraft& d) {
             // A value of the wrong type counts as missing and is not converted: 7 does not become
             // the title "7", and a list is no brief.
             EXPECT_EQ(d.kind, "orbit");
             EXPECT_EQ(d.title, "");
             EXPECT_EQ(d.brief, kGoal);
             EXPECT_EQ(d.until, "");
         }},
        {R"({"schedule":"weekly"})",
         [](const MissionDraft& d) {
             // An unknown word gives the every-day preset and leaves the time at the draft's
             // default.
             EXPECT_EQ(d.schedule, SchedulePresets::everyDay);
             EXPECT_EQ(d.time, MissionDraft(kReaderNow).time);
         }},
        {R"({"schedule":"off"})", [](const MissionDraft& d) { EXPECT_EQ(d.schedule, SchedulePresets::never); }},
        {R"({"agents":[{"name":"solo","web":["a","b"]}]})",
         [](const MissionDraft& d) {
             ASSERT_EQ(d.satellites.size(), 1);
             // The name is dropped because there is one agent; its two searches are joined with a
             // comma and a space, the form the editor shows.
             EXPECT_EQ(d.satellites[0].name, "");
             EXPECT_EQ(d.satellites[0].web, "a, b");
         }},
        {R"({"agents":[{"name":"a","reddit":"ClaudeAI","hn":["x"]},{"name":"b","track":["X1"],"model":"opus"}]})",
         [](const MissionDraft& d) {
             ASSERT_EQ(d.satellites.size(), 2);
             // A single string where a list belongs is not taken as a list of one, and a list
             // where a string belongs gives an empty text.
             EXPECT_EQ(d.satellites[0].reddit, "");
             EXPECT_EQ(d.satellites[0].hn, "");
             EXPECT_EQ(d.satellites[1].track, ""); // never read from a draft
             EXPECT_EQ(d.satellites[1].model, "");
         }},
        {R"({"agents":[{"name":"a","web":["x"]},"b",{"name":"c"}]})",
         [](const MissionDraft& d) {
             // One entry that is not an object discards the whole list, the good entries around it
             // too, and leaves a single default agent.
             ASSERT_EQ(d.satellites.size(), 1);
             EXPECT_TRUE(d.satellites[0].sameAs(MissionDraft::Satellite()));
         }},
        {R"({"agents":{"name":"a"}})", [](const MissionDraft& d) { EXPECT_EQ(d.satellites.size(), 1); }},
        {R"({"title":"Price of ____","agents":[{"name":"w","web":["_____ deals"]},{"name":"x"}]})",
         [](const MissionDraft& d) {
             EXPECT_EQ(d.title, "Price of {detail}");
             // Five underscores are one blank: the whole run is replaced, with no underscore left
             // over.
             EXPECT_EQ(d.satellites[0].web, "{detail} deals");
             EXPECT_EQ(d.blanks.size(), 1);
         }},
        {R"({"title":"a ___ b","agents":[{"name":"____","web":["x"]},{"name":"y"}]})",
         [](const MissionDraft& d) {
             EXPECT_EQ(d.title, "a ___ b");           // three are not a blank
             EXPECT_EQ(d.satellites[0].name, "____"); // names are neither searched nor changed
             EXPECT_TRUE(d.blanks.isEmpty());
         }},
    };
    for (const MemberCase& c : cases) {
        // Adds the row's JSON to each failure message, since the checks in the rows don't say
        // which row they belong to.
        SCOPED_TRACE(c.json);
        c.check(read(c.json));
    }
}

TEST(DraftReader, NoAnswerAndGoal)
{
    // This form of the reader takes the parser's optional result and gives no draft when there is
    // none. An array is valid JSON but no object, so it fails like plain text does.
    EXPECT_FALSE(DraftReader::read(AgentEngine::parseDraft(""), kGoal, kReaderNow));
    EXPECT_FALSE(DraftReader::read(AgentEngine::parseDraft("not json"), kGoal, kReaderNow));
    EXPECT_FALSE(DraftReader::read(AgentEngine::parseDraft("[1,2]"), kGoal, kReaderNow));
    EXPECT_TRUE(DraftReader::read(AgentEngine::parseDraft(kWatch), kGoal, kReaderNow));
    EXPECT_EQ(DraftReader::failure, "Couldn't draft that. Try saying it another way, or start from a shape below.");

    // Spaces and tabs at the ends are cut, and a goal made of nothing else is not sent. With true
    // as the second argument even a good goal is held back.
    EXPECT_EQ(DraftReader::goalToSend(" \tWatch it\t ", false), QString("Watch it"));
    EXPECT_EQ(DraftReader::goalToSend("Line\n", false), QString("Line\n")); // line breaks stay
    EXPECT_FALSE(DraftReader::goalToSend(" \t ", false));
    EXPECT_FALSE(DraftReader::goalToSend("Watch it", true));
}

TEST(DraftReader, ScheduleWords)
{
    // Words are matched with their letter case, so "Daily18" is unknown. It still gives 5, because
    // the fallback for unknown and empty words is the same every-day preset.
    const std::pair<const char*, int> words[] = {
        {"off", 0},     {"15m", 1},     {"30m", 2},     {"1h", 3}, {"4h", 4},
        {"daily08", 5}, {"daily18", 5}, {"Daily18", 5}, {"", 5},
    };
    for (const auto& [word, index] : words)
        EXPECT_EQ(DraftReader::preset(word), index) << word;
}

} // namespace
