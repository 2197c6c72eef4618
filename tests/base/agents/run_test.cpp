/*
 * Writes small run folders and checks what Run reads back from them: the date in the id, the
 * answer, error text, costs, model, tool steps and markers. Event lines are built by helpers as
 * one JSON object per line and go either straight into the static stepsFrom and logFrom or through
 * an events.jsonl file. The cases hold a common rule: a missing, undecodable or malformed file
 * gives no value or an empty list, while a file that exists but is empty can still give a value.
 * The last tests cover equality, hashing and a stored fixture with damaged files.
 */
#include "base/agents/run.h"
#include "agent_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using agenttest::Files;
using agenttest::write;

namespace {

// A run folder holding exactly the given files.
struct RunFolder {
    // The folder is removed together with this object. Calls such as RunFolder({}).run.errorText()
    // still work, because the temporary lives until the end of the full expression and the result
    // is a value of its own.
    QTemporaryDir tmp;
    Run run;
    explicit RunFolder(const Files& files, const QString& id = QStringLiteral("20260102-030405"))
    {
        run.id = id;
        run.dir = tmp.path() + u'/' + id;
        QDir().mkpath(run.dir);
        for (auto it = files.begin(); it != files.end(); ++it)
            write(run.dir + u'/' + it.key(), it.value());
    }
};

// Compact output keeps the object on one line. Indented JSON would spread over several, and the
// readers take the events line by line.
QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// The id is what a later toolResult refers to. The input may be empty, which stands for a call
// without arguments.
QJsonObject toolUse(const QString& id, const QString& name, const QJsonObject& input)
{
    return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}};
}

QByteArray assistant(const QJsonArray& content)
{
    return line({{"type", "assistant"}, {"message", QJsonObject{{"content", content}}}});
}

// Leaving isError out omits the key altogether, which is a different input from an explicit false;
// the log must read both as no error.
QByteArray toolResult(const QString& id, const QJsonValue& content, std::optional<bool> isError = std::nullopt)
{
    QJsonObject item{{"type", "tool_result"}, {"tool_use_id", id}, {"content", content}};
    if (isError)
        item.insert("is_error", *isError);
    return line({{"type", "user"}, {"message", QJsonObject{{"content", QJsonArray{item}}}}});
}

} // namespace

TEST(RunRecord, DateComesFromTheFirstFifteenCharactersOfTheId)
{
    const QDateTime want(QDate(2026, 1, 2), QTime(3, 4, 5));
    // The first 15 characters must form a real date and time, and what follows them is ignored:
    // "20260102-030405-02" reads as 03:04:05 on 2 January. Month 13, 30 February, hour 24, a
    // letter among the digits or an underscore as separator gives no date rather than a corrected
    // one.
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {"20260102-030405", want},         {"20260102-030405-02", want},
        {"20260102-030405extra", want},    {"2026010-030405", std::nullopt},
        {"20261302-030405", std::nullopt}, {"20260230-030405", std::nullopt},
        {"20260102-240000", std::nullopt}, {"2026a102-030405", std::nullopt},
        {"20260102_030405", std::nullopt}, {"20261231-235959", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {"notes", std::nullopt},           {"", std::nullopt},
    };
    // The type is written ::Run because the body of a TEST belongs to a class derived from
    // testing::Test, whose own member function Run would hide it.
    for (const auto& [id, expected] : cases) {
        ::Run r;
        r.id = id;
        EXPECT_EQ(r.date(), expected) << id;
    }
}

TEST(RunRecord, ResultIsCleanedAndNeverEmpty)
{
    // The end marker and the blanks around the text go, and one newline is put at the end, so an
    // empty file gives "\n" and not nullopt. Runs of newlines shrink three to two in a single
    // pass: six become four, three become two. The byte 0xe9 alone is not UTF-8, so that file
    // counts as missing.
    const std::pair<std::optional<QByteArray>, std::optional<QString>> cases[] = {
        {QByteArray("Done. [[END_CALL]]"), QString("Done.\n")},
        {QByteArray("  \n\t "), QString("\n")},
        {QByteArray(""), QString("\n")},
        {QByteArray("a\n\n\n\n\n\nb"), QString("a\n\n\n\nb\n")},
        {QByteArray("a\n\n\nb[[END_CALL]]\n\n\n"), QString("a\n\nb\n")},
        {QByteArray("caf\xe9"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [content, want] : cases) {
        // An empty result.md and no result.md are different inputs, so the file is written only
        // when the case has content.
        RunFolder f(content ? Files{{"result.md", *content}} : Files{});
        EXPECT_EQ(f.run.result(), want) << (content ? content->constData() : "(missing)");
    }
}

TEST(RunRecord, ErrorTextKeepsTheTrimmedTail)
{
    QByteArray longText(9000, 'a');
    // The cut comes before the trimming. The last 600 characters are the b, 596 z's, two spaces
    // and a newline; trimming leaves 597. Trimming first would have brought three a's into the
    // tail.
    longText += 'b' + QByteArray(596, 'z') + "  \n";
    RunFolder big({{"stderr.txt", longText}});
    const auto tail = big.run.errorText();
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, 'b' + QString(596, 'z'));

    // Error text that is blank after trimming is reported as none, so callers need not test for an
    // empty string.
    EXPECT_EQ(RunFolder({{"stderr.txt", " \n\n"}}).run.errorText(), std::nullopt);
    EXPECT_EQ(RunFolder({}).run.errorText(), std::nullopt);
    EXPECT_EQ(RunFolder({{"stderr.txt", "\nboom\n"}}).run.errorText(), QString("boom"));
}

TEST(RunRecord, MetaReaders)
{
    struct Case {
        std::optional<QByteArray> meta;
        std::optional<double> cost, seconds;
        std::optional<qint64> tokens;
    };
    // The three values are read independently of each other. Tokens add up the four known counts
    // where they are whole numbers: 10 + 5 with 2.5 left out gives 15, 1 + 2 + 3 + 4 without
    // "other" gives 10, and 3.0 counts as 3. An empty usage object is a total of 0, but a usage
    // that is not an object gives no total.
    const Case cases[] = {
        {QByteArray(R"({"total_cost_usd": 0.25, "duration_ms": 1500,
                        "usage": {"input_tokens": 10, "output_tokens": 5, "cache_read_input_tokens": 2.5}})"),
         0.25, 1.5, 15},
        {QByteArray(R"({"usage": {"input_tokens": 1, "cache_creation_input_tokens": 2, "cache_read_input_tokens": 3,
                        "output_tokens": 4, "other": 100}})"),
         std::nullopt, std::nullopt, 10},
        {QByteArray(R"({"usage": {}})"), std::nullopt, std::nullopt, 0},
        {QByteArray(R"({"usage": {"input_tokens": "10", "output_tokens": 3.0}})"), std::nullopt, std::nullopt, 3},
        {QByteArray(R"({"total_cost_usd": "1", "duration_ms": "5", "usage": 5})"), std::nullopt, std::nullopt,
         std::nullopt},
        {QByteArray(R"([1, 2])"), std::nullopt, std::nullopt, std::nullopt},
        {QByteArray("not json"), std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        RunFolder f(c.meta ? Files{{"meta.json", *c.meta}} : Files{});
        const char* label = c.meta ? c.meta->constData() : "(missing)";
        EXPECT_EQ(f.run.cost(), c.cost) << label;
        EXPECT_EQ(f.run.seconds(), c.seconds) << label;
        EXPECT_EQ(f.run.tokens(), c.tokens) << label;
    }
}

TEST(RunRecord, ModelFromItsFileElseTheFirstEventLine)
{
    const QByteArray init = R"({"type":"system","model":"claude-opus"})"
                            "\n";
    // A second line with another model name. If it ever came back, the reader would have gone past
    // the first line.
    const QByteArray later = R"({"type":"system","model":"claude-haiku"})"
                             "\n";
    // A first line longer than the 4000 bytes that are read cannot parse.
    const QByteArray longInit = R"({"type":"system","pad":")" + QByteArray(4100, 'x')
                                + R"(","model":"m"})"
                                  "\n";
    struct Case {
        const char* name;
        Files files;
        std::optional<QString> want;
    };
    // The model file decides as soon as it can be decoded, even when it is blank and the answer is
    // "". Otherwise the first line that is not empty is the only one tried: garbage there gives no
    // model although a good line follows.
    const Case cases[] = {
        {"file wins", {{"model", " sonnet \n"}, {"events.jsonl", init}}, QString("sonnet")},
        {"blank file", {{"model", "\n"}, {"events.jsonl", init}}, QString("")},
        {"first line", {{"events.jsonl", "\n\n" + init + later}}, QString("claude-opus")},
        {"first line not json", {{"events.jsonl", "garbage\n" + later}}, std::nullopt},
        {"model not text",
         {{"events.jsonl", R"({"model": 4})"
                           "\n"}},
         std::nullopt},
        {"beyond the head", {{"events.jsonl", longInit}}, std::nullopt},
        {"undecodable model file", {{"model", "\xff"}, {"events.jsonl", init}}, QString("claude-opus")},
        {"undecodable head", {{"events.jsonl", "\xff" + init}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunFolder(c.files).run.model(), c.want) << c.name;
}

TEST(RunRecord, StepsFromAssistantToolUses)
{
    // An assistant line gives at most one step, and two calls on one line are joined by a newline.
    // A line of plain text gives none, a call without a name is called "tool", and the empty input
    // value is dropped. The 5 beside the call "Y" spoils the whole content array, so "Y" is not
    // listed either.
    const QByteArray events
        = assistant({toolUse("1", "WebSearch", {{"query", "claude news"}}),
                     toolUse("2", "WebFetch", {{"url", "https://x.org"}})})
          + assistant({QJsonObject{{"type", "text"}, {"text", "thinking"}}})
          + assistant({toolUse("3", "mcp__cal__list_events", {{"day", "today"}, {"empty", ""}})})
          + assistant({toolUse("4", "mcp__cal__now", {})})
          + assistant({QJsonObject{{"type", "tool_use"}, {"input", 5}}})
          + assistant({toolUse("5", "Bash", {{"command", "ls"}})}) +
          // Not steps: a user line, a content item that is not an object, a line that is not JSON.
          line({{"type", "user"}, {"message", QJsonObject{{"content", QJsonArray{toolUse("6", "X", {})}}}}})
          + assistant({toolUse("7", "Y", {}), 5}) + "{not json\n" + "\n";
    EXPECT_EQ(Run::stepsFrom(events),
              (QStringList{"Searched: claude news\nRead: https://x.org", "list_events: today", "now", "tool", "Bash"}));

    RunFolder f({{"events.jsonl", events}});
    EXPECT_EQ(f.run.steps().size(), 5);
    // One byte that is not UTF-8 makes the whole file unreadable, so no steps come back, not even
    // from the intact lines.
    EXPECT_TRUE(RunFolder({{"events.jsonl", "\xff" + events}}).run.steps().isEmpty());
    EXPECT_TRUE(RunFolder({}).run.steps().isEmpty());
}

TEST(RunRecord, LogPairsCallsWithTheirResults)
{
    const QString longResult(2000, u'r');
    // Results find their call by id. "b" gets two, and the later one replaces both text and error
    // flag. "c" gets none and shows "(no answer)", whereas the unusable result of "e" counts as an
    // answer with empty text. The call without an id is left out, and 2000 characters are cut to
    // the first 1500.
    const QByteArray events
        = assistant({toolUse("a", "mcp__cal__list_events", {{"day", "today"}, {"empty", ""}}),
                     toolUse("b", "WebSearch", {{"query", "q"}})})
          + toolResult("a", QJsonArray{QJsonObject{{"type", "text"}, {"text", "one"}},
                                       QJsonObject{{"type", "text"}, {"text", "two"}}})
          + toolResult("b", "first", false) + toolResult("b", "second", true)
          + assistant({toolUse("c", "Read", {{"n", 3}})}) + assistant({toolUse("d", "Fetch", {})})
          + toolResult("d", longResult) + assistant({QJsonObject{{"type", "tool_use"}, {"name", "NoId"}}}) +
          // The line's own type is not looked at; a result array with a non-object gives no text.
          line({{"type", "whatever"},
                {"message", QJsonObject{{"content", QJsonArray{toolUse("e", "Late", {{"x", "y"}})}}}}})
          + toolResult("e", QJsonArray{QJsonObject{{"text", "kept?"}}, 3});
    const QList<Run::LogEntry> want = {
        {"list_events: today, ", "one\ntwo", false}, {"WebSearch: q", "second", true}, {"Read", "(no answer)", false},
        {"Fetch", QString(1500, u'r'), false},       {"Late: y", "", false},
    };
    // The log keeps the empty input value that the steps drop.
    const QList<Run::LogEntry> got = Run::logFrom(events);
    // Stops here on a different length, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << i;
}

TEST(RunRecord, MarkersAndSmallAttributes)
{
    RunFolder f(
        {{"satellite", " scout \n"}, {"rating", ""}, {"watch", "done\n"}, {"heard", "\xff"}, {"input.png", "png"}});
    EXPECT_EQ(f.run.satellite(), QString("scout"));
    EXPECT_EQ(f.run.rating(), QString("")); // empty: set, and neither "useful" nor "not"
    EXPECT_EQ(f.run.watchStatus(), QString("done"));
    EXPECT_EQ(f.run.heard(), std::nullopt);
    EXPECT_EQ(f.run.mode(), std::nullopt);
    // The path is returned because the file exists; its three bytes are no real picture, so the
    // content plays no part.
    EXPECT_EQ(f.run.image(), f.run.dir + "/input.png");
    EXPECT_EQ(RunFolder({}).run.image(), std::nullopt);

    // The comparison is exact, so "Pull" with a capital is no report, and neither is a run without
    // a kind.
    const std::pair<std::optional<QString>, bool> kinds[] = {
        {QString("pull"), true},  {QString("report"), true}, {QString("check"), true},
        {QString("chat"), false}, {QString("Pull"), false},  {std::nullopt, false},
    };
    for (const auto& [kind, report] : kinds) {
        ::Run r;
        r.kind = kind;
        EXPECT_EQ(r.isReport(), report) << kind.value_or("(none)").toStdString();
    }
}

TEST(RunRecord, EqualityAndHashCoverEveryStoredField)
{
    ::Run a;
    a.id = "20260102-030405";
    a.dir = "/h/agents/chat/runs/20260102-030405";
    a.status = "done";
    a.question = "q";
    ::Run b = a;
    EXPECT_EQ(a, b);
    // Equal runs must hash alike. Different hashes for different runs are not demanded below, as
    // collisions are allowed.
    EXPECT_EQ(qHash(a), qHash(b));
    // Each change touches one member of a fresh copy. Putting an empty string into resume is
    // already a difference, because it was unset before.
    const std::function<void(::Run&)> changes[] = {
        [](::Run& r) { r.status = "working"; }, [](::Run& r) { r.seen = true; },
        [](::Run& r) { r.resume = QString(); }, [](::Run& r) { r.sessionID = "S"; },
        [](::Run& r) { r.kind = "chat"; },      [](::Run& r) { r.dir += "x"; },
    };
    for (const auto& change : changes) {
        ::Run c = a;
        change(c);
        EXPECT_NE(a, c);
    }
}

TEST(RunRecord, DamagedFixtureFilesReadAsNotSet)
{
    ::Run r;
    r.id = "20260103-000000";
    r.dir = agenttest::fixtureHome("basic") + "/agents/chat/runs/" + r.id;
    // The attributes fail one by one: kind and session_id cannot be read, yet the status of the
    // same run still comes back as "done".
    EXPECT_EQ(Run::attribute(r.dir, "kind"), std::nullopt);
    EXPECT_EQ(Run::attribute(r.dir, "session_id"), std::nullopt);
    EXPECT_EQ(Run::attribute(r.dir, "status"), QString("done"));
    EXPECT_EQ(r.rating(), std::nullopt);
    EXPECT_EQ(r.result(), std::nullopt);
    EXPECT_EQ(r.cost(), std::nullopt);
    EXPECT_EQ(r.tokens(), std::nullopt);
    EXPECT_EQ(r.model(), std::nullopt);
}
