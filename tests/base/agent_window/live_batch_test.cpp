// The live card of a batch under way, over run folders written file by file: the lead's line
// (writing, waiting with its count, done without a report), each member's row (which run is
// its, its status text, mark, elapsed time, steps and model) and the elapsed-time format.
#include "base/agent_window/live_batch.h"
#include "base/agents/agent_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using agenttest::Files;
using Mark = LiveBatch::Member::Mark;

namespace {

// One assistant event of events.jsonl whose tool uses are searches for `queries`; each event
// is one step, several queries make a step of several lines.
QByteArray searches(const QStringList& queries)
{
    // The query doubles as the id of its tool use, so queries should differ within a run.
    QJsonArray content;
    for (const QString& q : queries)
        content.append(
            QJsonObject{{"type", "tool_use"}, {"id", q}, {"name", "WebSearch"}, {"input", QJsonObject{{"query", q}}}});
    const QJsonObject line{{"type", "assistant"}, {"message", QJsonObject{{"content", content}}}};
    // Compact output keeps the event on one line and the line feed ends it, so results can be
    // joined with + into a file of several events.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Builds the text of meta.json with a cost and input tokens alone: meta(0.08, 4200) gives a total
// of 0.08 and 4200 tokens, the figures behind "$0.08" and "4.2k tokens" below.
QByteArray meta(double cost, qint64 tokens)
{
    return R"({"total_cost_usd": )" + QByteArray::number(cost) + R"(, "usage": {"input_tokens": )"
           + QByteArray::number(tokens) + "}}";
}

// Writes real run folders into a temporary directory. The runs it returns hold paths into that
// directory, so the Folders object must stay alive as long as they are used.
struct Folders {
    QTemporaryDir dir;
    // A run folder with its status, an optional "satellite" file and more files.
    ::Run run(const QString& id, const QString& status, const std::optional<QByteArray>& satellite,
              const Files& more = {})
    {
        ::Run r;
        r.id = id;
        // Several runs share an id, such as the three reports at 20260103-120000, so a counter
        // keeps their folders apart. The id itself stays without the suffix, because the start
        // time is read from it.
        r.dir = dir.path() + u'/' + id + u'-' + QString::number(count++);
        r.status = status;
        QDir().mkpath(r.dir);
        // Without a value no file is written, which is the case of a run that names no member.
        if (satellite)
            agenttest::write(r.dir + "/satellite", *satellite);
        for (auto it = more.begin(); it != more.end(); ++it)
            agenttest::write(r.dir + u'/' + it.key(), it.value());
        return r;
    }
    int count = 0;
};

// A fixed noon, so elapsed times can be worked out from the run ids: 20260103-115900 started one
// minute earlier.
const QDateTime now(QDate(2026, 1, 3), QTime(12, 0, 0));

// The naming function puts the id in brackets, so a test sees exactly which id it was handed: "on
// [sonnet]" from a file holding "sonnet" and a line feed shows that the line feed was dropped
// first.
LiveBatch::Context context(bool inTokens = true)
{
    return {now, inTokens, [](const std::optional<QString>& id) { return "[" + id.value_or("?") + "]"; }};
}

TEST(LiveBatchElapsed, MinutesAndSecondsWithoutHours)
{
    // Minutes run on past the hour: 3725 seconds are 62 × 60 + 5, so "62:05". A negative number is
    // a start later than now and is held at "0:00".
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3725, "62:05"}, {-30, "0:00"}, {-3725, "0:00"},
    };
    for (const auto& [seconds, want] : cases)
        EXPECT_EQ(LiveBatch::elapsed(now.addSecs(-seconds), now), want) << seconds;
}

TEST(LiveBatchLastLine, TheLastPieceAtLineFeeds)
{
    // A trailing line feed leaves an empty last piece, so "a\n" gives "" and not "a".
    const std::pair<const char*, const char*> cases[] = {
        {"one", "one"}, {"a\nb\nc", "c"}, {"a\n", ""}, {"", ""}, {"a\r\nb", "b"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(LiveBatch::lastLine(text), want) << text;
}

TEST(LiveBatchCard, TheLeadLineFollowsTheReportAndTheWaitingMembers)
{
    Folders f;
    const QStringList team{"scout", "critic", "cook"};
    const ::Run scoutWorking = f.run("20260103-115900", "working", "scout");
    // The line feed after the name must not keep the run from being matched to "scout".
    const ::Run scoutDone = f.run("20260103-115800", "done", "scout\n");
    const ::Run criticDone = f.run("20260103-115700", "done", "critic");
    // This run and the next both ended without success, one with a "stopped" file and one without.
    // The lead's line waits for neither.
    const ::Run criticDied = f.run("20260103-115600", "died", "critic");
    const ::Run cookStopped = f.run("20260103-115500", "died", "cook", {{"stopped", ""}});
    const ::Run stray = f.run("20260103-115400", "done", "stranger");
    const ::Run nameless = f.run("20260103-115300", "done", {});
    const ::Run reportIdle = f.run("20260103-120000", "working", {});
    // Two steps, the second with two lines. The lead's line takes the newest step and then its
    // last line, so "c" appears and neither "a" nor "b" does.
    const ::Run reportBusy
        = f.run("20260103-120000", "working", {}, {{"events.jsonl", searches({"a"}) + searches({"b", "c"})}});
    const ::Run reportDone = f.run("20260103-120000", "done", {});
    struct Case {
        const char* name;
        QList<::Run> pulls;
        std::optional<::Run> report;
        QString lead;
        bool spinning;
    };
    // A working report decides first, even while critic and cook have no run. Otherwise the line
    // waits for each member whose run is absent or working: with scout working and critic done, it
    // names scout and cook and counts 1 of 3. With nobody left to wait for and no working report,
    // the spinner stops.
    const Case cases[] = {
        {"nobody has a run yet", {}, {}, "waiting for scout, critic, cook \u00B7 0 of 3 done", true},
        {"runs naming nobody in the team, or nobody at all, count for no one",
         {stray, nameless},
         {},
         "waiting for scout, critic, cook \u00B7 0 of 3 done",
         true},
        {"a working member is waited for, ended ones are not",
         {scoutWorking, criticDone},
         {},
         "waiting for scout, cook \u00B7 1 of 3 done",
         true},
        {"the earlier of two runs of one member decides",
         {scoutDone, scoutWorking, criticDied, cookStopped},
         {},
         "the agents are done; the report didn't start",
         false},
        {"the report working without a step", {scoutWorking}, reportIdle, "writing the report", true},
        {"the report working, even with nobody waiting",
         {scoutDone, criticDone, cookStopped},
         reportIdle,
         "writing the report",
         true},
        {"the report's newest step, its last line",
         {scoutDone},
         reportBusy,
         "writing the report \u00B7 Searched: c",
         true},
        {"a report that is not working does not write",
         {scoutDone, criticDone, cookStopped},
         reportDone,
         "the agents are done; the report didn't start",
         false},
    };
    for (const Case& c : cases) {
        const LiveBatch::Card card = LiveBatch::card(c.pulls, c.report, team, context());
        EXPECT_EQ(card.lead, c.lead) << c.name;
        EXPECT_EQ(card.spinning, c.spinning) << c.name;
        // The card and the two separate functions must agree, so both are held to the same
        // expectations.
        EXPECT_EQ(LiveBatch::leadStatus(c.report, team, c.pulls), c.lead) << c.name;
        EXPECT_EQ(LiveBatch::leadSpins(c.report, team, c.pulls), c.spinning) << c.name;
        // An assertion, because the loop indexes the members by team position. Each name has a row
        // in team order, with or without a run.
        ASSERT_EQ(card.members.size(), team.size()) << c.name;
        for (qsizetype i = 0; i < team.size(); ++i)
            EXPECT_EQ(card.members[i].name, team[i]) << c.name;
    }
    // The earlier run in the list is the member's, whatever the later one says.
    EXPECT_EQ(LiveBatch::memberRun("scout", {scoutDone, scoutWorking})->dir, scoutDone.dir);
    // Runs that belong to others, or to nobody, do not stand in for a member who has none.
    EXPECT_FALSE(LiveBatch::memberRun("cook", {scoutDone, stray, nameless}));
    // Scout is done and critic died, so both have ended. Cook has no run and is the one still
    // waited for.
    EXPECT_EQ(LiveBatch::waiting(team, {scoutDone, criticDied}), QStringList{"cook"});
}

TEST(LiveBatchMember, StatusMarkElapsedStepsAndModel)
{
    Folders f;
    // The second event holds two searches, so it is one step of two lines: the status shows
    // "third" alone, while the step keeps both.
    const QByteArray twoSteps = searches({"first"}) + searches({"second", "third"});
    struct Case {
        const char* name;
        // Empty means that the member has not started: the row then says "starting…" like a
        // working run without a step, but carries no mark.
        std::optional<::Run> run;
        bool inTokens;
        QString status;
        Mark mark;
        std::optional<QString> elapsed;
        QStringList steps;
        std::optional<QString> model;
    };
    // Elapsed time is given for working runs alone and comes from the id: 10:58:55 to 12:00:00 is
    // 61:05, and "latest" yields none. A done run shows its step count and then tokens or dollars,
    // with zero where meta.json is absent. For the other endings a "stopped" file, empty or not,
    // turns the text into "stopped", also under the unknown word "cancelled"; the mark is failed
    // either way.
    const Case cases[] = {
        {"no run yet", {}, true, "starting\u2026", Mark::none, {}, {}, {}},
        {"working without a step",
         f.run("20260103-115900", "working", "scout"),
         true,
         "starting\u2026",
         Mark::working,
         "1:00",
         {},
         {}},
        {"working: the newest step's last line",
         f.run("20260103-105855", "working", "scout", {{"events.jsonl", twoSteps}}),
         true,
         "Searched: third",
         Mark::working,
         "61:05",
         {"Searched: first", "Searched: second\nSearched: third"},
         {}},
        {"working, started after now",
         f.run("20260103-120500", "working", "scout"),
         true,
         "starting\u2026",
         Mark::working,
         "0:00",
         {},
         {}},
        {"working, with an id that is no date",
         f.run("latest", "working", "scout"),
         true,
         "starting\u2026",
         Mark::working,
         {},
         {},
         {}},
        {"done, one step, in tokens",
         f.run("20260103-110000", "done", "scout",
               {{"events.jsonl", searches({"q"})}, {"meta.json", meta(0.08, 4200)}}),
         true,
         "done \u00B7 1 step \u00B7 4.2k tokens",
         Mark::done,
         {},
         {"Searched: q"},
         {}},
        {"done, one step, in dollars",
         f.run("20260103-110000", "done", "scout",
               {{"events.jsonl", searches({"q"})}, {"meta.json", meta(0.08, 4200)}}),
         false,
         "done \u00B7 1 step \u00B7 $0.08 at API prices",
         Mark::done,
         {},
         {"Searched: q"},
         {}},
        {"done, no step and no figures",
         f.run("20260103-110000", "done", "scout"),
         true,
         "done \u00B7 0 steps \u00B7 0 tokens",
         Mark::done,
         {},
         {},
         {}},
        {"done, two steps",
         f.run("20260103-110000", "done", "scout", {{"events.jsonl", twoSteps}}),
         false,
         "done \u00B7 2 steps \u00B7 $0.00 at API prices",
         Mark::done,
         {},
         {"Searched: first", "Searched: second\nSearched: third"},
         {}},
        {"ended otherwise", f.run("20260103-110000", "died", "scout"), true, "failed", Mark::failed, {}, {}, {}},
        {"ended with an empty stopped file",
         f.run("20260103-110000", "died", "scout", {{"stopped", ""}}),
         true,
         "stopped",
         Mark::failed,
         {},
         {},
         {}},
        {"an unknown status word",
         f.run("20260103-110000", "cancelled", "scout", {{"stopped", "by you\n"}}),
         true,
         "stopped",
         Mark::failed,
         {},
         {},
         {}},
        {"a model file names the model",
         f.run("20260103-115900", "working", "scout", {{"model", "sonnet\n"}}),
         true,
         "starting\u2026",
         Mark::working,
         "1:00",
         {},
         "on [sonnet]"},
        {"an empty model file names none",
         f.run("20260103-115900", "working", "scout", {{"model", "\n"}}),
         true,
         "starting\u2026",
         Mark::working,
         "1:00",
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Each case goes through member() directly, without a team or a report, so a row depends
        // on its own run and the context alone.
        const LiveBatch::Member m = LiveBatch::member("scout", c.run, context(c.inTokens));
        EXPECT_EQ(m.name, "scout") << c.name;
        EXPECT_EQ(m.letter, "S") << c.name;
        EXPECT_EQ(m.status, c.status) << c.name;
        EXPECT_EQ(m.mark, c.mark) << c.name;
        EXPECT_EQ(m.elapsed, c.elapsed) << c.name;
        EXPECT_EQ(m.steps, c.steps) << c.name;
        EXPECT_EQ(m.model, c.model) << c.name;
    }
    // The letter is the first character in upper case, accents included, and it needs no run.
    EXPECT_EQ(LiveBatch::member("éclair", {}, context()).letter, "É");
}

} // namespace
