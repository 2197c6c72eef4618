// The step list's title and the tool log's one-line summary of a run.
#include "base/conversation/run_log_summary.h"
#include "base/agents/agent_test_support.h"
#include "base/foundation/strict_json.h"
#include "base/look/fuel.h"
#include "base/mission_editor/model_choices.h"
#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace {

// Input that doesn't parse to an object, the empty string included, becomes an empty object, so a
// case can write "" for a run without meta data.
QJsonObject meta(const QByteArray& json) { return foundation::parseObject(json).value_or(QJsonObject()); }

} // namespace

TEST(RunLogText, StepsTitleCountsInTheSingularOnlyForOne)
{
    const struct {
        qsizetype n;
        const char* want;
    } cases[] = {{1, "1 step"}, {2, "2 steps"}, {12, "12 steps"}, {0, "0 steps"}};
    for (const auto& c : cases)
        EXPECT_EQ(RunLogText::stepsTitle(c.n), c.want);
}

TEST(RunLogText, SummaryParts)
{
    const auto label = [](const QString& id) { return QStringLiteral("<") + id + u'>'; };
    // `inTokens` picks the unit of the fuel part, which is present even when nothing was used.
    // Turns, duration and exit code are shown only when the value has the right type: a string
    // "4", a null, a true or the fraction 12345.5 drops that part without failing the summary.
    // Exit code 0 is also left out, but -9 is shown.
    const struct {
        const char* name;
        std::optional<QString> model;
        const char* status;
        QByteArray meta;
        bool inTokens;
        const char* want;
    } cases[] = {
        {"nothing known, tokens", std::nullopt, "working", "", true, "default model · working · fuel 0 tokens"},
        {"nothing known, dollars", std::nullopt, "working", "", false,
         "default model · working · fuel $0.00 at API prices"},
        {"turns and duration, exit 0 left out", QStringLiteral("opus"), "done",
         R"({"num_turns":4,"duration_ms":12345,"exit_code":0})", true,
         "<opus> · done · 4 turns · 12.3 s · fuel 0 tokens"},
        {"a failing exit code", QStringLiteral("opus"), "error", R"({"num_turns":4,"duration_ms":12345,"exit_code":1})",
         true, "<opus> · error · 4 turns · 12.3 s · exit 1 · fuel 0 tokens"},
        {"a negative exit code", std::nullopt, "died", R"({"exit_code":-9})", true,
         "default model · died · exit -9 · fuel 0 tokens"},
        {"a fractional duration is left out", std::nullopt, "done", R"({"duration_ms":12345.5})", true,
         "default model · done · fuel 0 tokens"},
        {"values of other types are left out", std::nullopt, "done",
         R"({"num_turns":"4","duration_ms":null,"exit_code":true})", true, "default model · done · fuel 0 tokens"},
        {"tokens summed from the usage", std::nullopt, "done",
         R"({"usage":{"input_tokens":1000,"output_tokens":234,"cache_read_input_tokens":10}})", true,
         "default model · done · fuel 1.2k tokens"},
        {"dollars rounded to cents", std::nullopt, "done", R"({"total_cost_usd":0.126,"usage":{"input_tokens":5}})",
         false, "default model · done · fuel $0.13 at API prices"},
        {"the status as it is", std::nullopt, "", "", true, "default model ·  · fuel 0 tokens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked values: 12345 ms becomes 12.3 s, usage of 1000 + 234 + 10 = 1244 becomes 1.2k
        // tokens, and a cost of 0.126 becomes $0.13. An empty status still takes its place, which
        // leaves two separators side by side.
        RunLogText::SummaryInputs in{c.model, QString::fromUtf8(c.status), meta(c.meta), c.inTokens};
        EXPECT_EQ(RunLogText::summary(in, label), QString::fromUtf8(c.want));
    }
}

TEST(RunLogText, SummaryOfARunFolderReadsItsFiles)
{
    agenttest::Rig rig;
    // This overload takes no unit argument; it reads the unit from the standard defaults, which
    // the cases therefore share and must set for themselves.
    auto& defaults = platform::Desktop::current().standardDefaults();
    // An unset `unit` means that the key is not stored, which gives tokens; "api" gives dollars.
    const struct {
        const char* name;
        agenttest::Files files;
        std::optional<QString> unit;
        QString want;
    } cases[] = {
        {"no files", {}, std::nullopt, "default model · done · fuel 0 tokens"},
        {"a model file and meta.json in dollars",
         {{"model", "claude-sonnet-4-5\n"}, {"meta.json", R"({"duration_ms":61260,"total_cost_usd":1.5})"}},
         QStringLiteral("api"),
         ModelChoices::label(QStringLiteral("claude-sonnet-4-5")) + " · done · 61.3 s · fuel $1.50 at API prices"},
        {"a meta.json that is not an object",
         {{"meta.json", "[1,2]"}},
         std::nullopt,
         "default model · done · fuel 0 tokens"},
    };
    // The counter gives each case its own run id and so its own folder, which keeps one case's
    // files out of the next.
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::Run run;
        run.id = QStringLiteral("20260101-00000%1").arg(i++);
        run.dir = rig.run("chat", run.id, c.files);
        run.status = QStringLiteral("done");
        // The else branch matters: without it the "api" stored by the second case would still hold
        // in the third, which expects tokens.
        if (c.unit)
            defaults.set(Fuel::unitKey, *c.unit);
        else
            defaults.remove(Fuel::unitKey);
        // The line break after the model's name is trimmed before the label is looked up, 61260 ms
        // rounds to 61.3 s, and a meta.json holding an array counts as having no data.
        EXPECT_EQ(RunLogText::summary(run), c.want);
    }
    // Leaves the key unset for tests that run later in the same process.
    defaults.remove(Fuel::unitKey);
}

TEST(RunLogText, FirstLinesCutsAtTheLineBreak)
{
    // The break after the last kept line is dropped, so "a\nb\n" cut to two lines ends at b. A
    // text with fewer lines than the limit comes back unchanged.
    const struct {
        const char* text;
        int n;
        const char* want;
    } cases[] = {{"a\nb\nc", 2, "a\nb"}, {"a\nb", 2, "a\nb"}, {"a\nb\n", 2, "a\nb"}, {"one", 12, "one"}, {"", 2, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(RunLogText::firstLines(c.text, c.n), c.want) << c.text;
}

// A long run without white space gets a break chance every 20 characters; words, and runs of
// up to 40, stay as they are; the text reads the same without the breaks.
TEST(RunLogText, ALongRunWithoutSpacesGetsBreakChances)
{
    // The zero-width space: invisible, but a place where a line may wrap.
    const QChar zw(0x200B);
    const QString word = QString(1500, u'x');
    const QString shown = RunLogText::breakable("see " + word + " end");
    EXPECT_EQ(QString(shown).remove(zw), "see " + word + " end");
    // 1500 characters make 75 pieces of 20, with breaks only between them, hence 74 and none at
    // the end.
    EXPECT_EQ(shown.count(zw), 1500 / 20 - 1);
    for (const QString& piece : QString(shown).split(' '))
        for (const QString& part : piece.split(zw))
            EXPECT_LE(part.size(), 20);
    // These hold no run over the limit: the 40 characters sit exactly on it, and the path has 29.
    // The null string must pass through too.
    for (const QString& text :
         {QString("a plain sentence"), QString(40, u'y'), QString("/usr/lib/x86_64-linux-gnu/qt6"), QString()})
        EXPECT_EQ(RunLogText::breakable(text), text) << text.toStdString();
    // One character over the limit: pieces of 20, 20 and 1 need two breaks.
    EXPECT_EQ(RunLogText::breakable(QString(41, u'z')).count(zw), 2);
    // A pair of surrogates (an emoji) is never split.
    QString emoji;
    // Each emoji takes two UTF-16 code units, so the text has 50 characters but a size of 100.
    for (int i = 0; i < 50; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString split = RunLogText::breakable(emoji);
    // Pieces are counted in whole characters: 50 emoji split into 20, 20 and 10. Counting code
    // units would give four breaks instead of two.
    EXPECT_EQ(split.count(zw), 2);
    EXPECT_EQ(split.indexOf(zw), 40) << "after twenty emoji of two code units each";
}
