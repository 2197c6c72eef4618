// What a conversation turn shows, read from real run folders: the answer column for each
// status, the cleaned answer and its status line, the meta line, the failure block, and which
// republished runs need reading again.
#include "base/conversation/turn_text.h"
#include "base/agents/agent_test_support.h"

#include <gtest/gtest.h>

using TurnText::Column;

TEST(TurnText, StatusPicksTheAnswerColumnExactly)
{
    struct Case {
        const char* status;
        Column column;
        const char* failure;
    };
    // Statuses are matched exactly, and one that isn't recognised, the empty one included, lands
    // in the failure column. The failure title can be asked for with any status; "died" alone has
    // its own wording, so the title of a "done" run is defined but says nothing about its column.
    const Case cases[] = {
        {"done", Column::answer, "Something went wrong"},
        {"working", Column::working, "Something went wrong"},
        {"interrupted", Column::interrupted, "Something went wrong"},
        {"died", Column::failure, "Stopped unexpectedly"},
        {"error", Column::failure, "Something went wrong"},
        {"", Column::failure, "Something went wrong"},
        {"Done", Column::failure, "Something went wrong"}, // letter case counts
        {"done ", Column::failure, "Something went wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(TurnText::column(c.status), c.column);
        EXPECT_EQ(TurnText::failureTitle(c.status), c.failure);
    }
}

TEST(TurnText, MetaAndStatusLines)
{
    using O = std::optional<QString>;
    struct Meta {
        O heard, mode, line;
    };
    // Only the parts that are present are joined, so the separator appears just when both are.
    // With neither there is no line, which differs from the empty line that an empty heard text
    // gives.
    const Meta metas[] = {
        {"hello", "voice", "hello · voice mode"},
        {std::nullopt, "voice", "voice mode"},
        {"hello", std::nullopt, "hello"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, ""}, // an empty heard file is still there
    };
    for (const Meta& m : metas)
        EXPECT_EQ(TurnText::metaLine(m.heard, m.mode), m.line) << m.line.value_or("(none)").toStdString();

    struct Status {
        O model;
        std::optional<double> seconds;
        O line;
    };
    // The model carries the line: seconds without a model give nothing, while a model without
    // seconds stands alone. Seconds are rounded to one decimal, so 61.26 becomes 61.3 and 0.04
    // becomes 0.0 instead of being dropped.
    const Status statuses[] = {
        {"claude-sonnet-4-5", 12.34, "sonnet-4-5 · 12.3 s"},
        {"claude-opus-4-1", 61.26, "opus-4-1 · 61.3 s"},
        {"claude-opus-4-1", std::nullopt, "opus-4-1"},
        {"my-claude-claude-x", 0.04, "my-x · 0.0 s"}, // every "claude-" goes
        {std::nullopt, 3.0, std::nullopt},
    };
    for (const Status& s : statuses)
        EXPECT_EQ(TurnText::statusLine(s.model, s.seconds), s.line) << s.line.value_or("(none)").toStdString();
}

TEST(TurnText, ReadsWhatATurnShowsFromItsFolder)
{
    agenttest::Rig rig;
    // The optional fields tell a text that is absent from one that is empty; `image` checks only
    // whether there is one.
    struct Case {
        const char* name;
        agenttest::Files files;
        Column column;
        std::optional<QString> answer, status, error, meta;
        bool image;
    };
    // In the first case the marker goes, four line breaks become three, the spaces after "Bye"
    // become one line break, and 12340 ms reads as 12.3 s. The second has a model but no result,
    // and then the status line is absent as well. Error output is trimmed, and the error kind
    // "claude_missing" takes precedence over it. The last case gets its image from input.png.
    const Case cases[] = {
        {"answer cleaned",
         {{"status", "done"},
          {"input.md", "Hi?"},
          {"result.md", "Hi[[END_CALL]]\n\n\n\nBye  "},
          {"model", "claude-sonnet-4-5"},
          {"meta.json", R"({"duration_ms": 12340})"}},
         Column::answer,
         "Hi\n\n\nBye\n",
         "sonnet-4-5 · 12.3 s",
         std::nullopt,
         std::nullopt,
         false},
        {"done without result",
         {{"status", "done"}, {"input.md", "Hi?"}, {"model", "claude-x"}},
         Column::answer,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {"died with error output",
         {{"status", "died"}, {"input.md", "Q"}, {"stderr.txt", "  boom\n"}},
         Column::failure,
         std::nullopt,
         std::nullopt,
         "boom",
         std::nullopt,
         false},
        // The engine found no claude: the turn says how to install it, not the engine's words.
        {"no claude agent",
         {{"status", "error"},
          {"input.md", "Q"},
          {"stderr.txt", "zephle: claude not found\n"},
          {"error_kind", "claude_missing\n"}},
         Column::failure,
         std::nullopt,
         std::nullopt,
         "Claude Code, the claude agent, is not installed. Install it with \u201C"
         "curl -fsSL https://claude.ai/install.sh | bash\u201D in a terminal, then try again.",
         std::nullopt,
         false},
        {"working, heard by voice, with a screenshot",
         {{"status", "working"}, {"input.md", ""}, {"heard", "hello"}, {"mode", "voice"}, {"input.png", "x"}},
         Column::working,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "hello · voice mode",
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is padded to two digits to fill the seconds, giving 20260101-120000, then
        // 20260101-120001, so each case has its own folder and a well-formed id.
        const QString id = QStringLiteral("20260101-1200%1").arg(n++, 2, 10, QLatin1Char('0'));
        ::Run run;
        run.id = id;
        run.dir = rig.run("chat", id, c.files);
        // The run is put together by hand, so its status and question must be copied from the same
        // files that went into the folder. The bytes are taken untrimmed, which is why those two
        // entries carry no final line break.
        run.status = QString::fromUtf8(c.files.value("status"));
        run.question = QString::fromUtf8(c.files.value("input.md"));
        const TurnText::Shown s = TurnText::read(run);
        EXPECT_EQ(s.column, c.column);
        EXPECT_EQ(s.answer, c.answer);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.meta, c.meta);
        EXPECT_EQ(s.image.has_value(), c.image);
        EXPECT_EQ(s.question, run.question);
        // The failure title is compared only for turns in the failure column; for the others this
        // test makes no demand on it.
        if (c.column == Column::failure) {
            EXPECT_EQ(s.failure, run.status == "died" ? "Stopped unexpectedly" : "Something went wrong");
        }
    }
}

TEST(TurnText, OnlyWorkingOrChangedRunsAreReadAgain)
{
    ::Run done;
    done.id = "20260101-120000";
    done.status = "done";
    ::Run working = done;
    // Starts as a copy of `done`, so the status is the only difference between the two; `seen`
    // below likewise differs only in its flag.
    working.status = "working";
    ::Run seen = done;
    seen.seen = true;
    EXPECT_FALSE(TurnText::needsReading(done, done));
    // A working run is read again even when the two values are equal, because its folder can gain
    // text without any change in the run's own fields.
    EXPECT_TRUE(TurnText::needsReading(working, working));
    EXPECT_TRUE(TurnText::needsReading(working, done));
    // A change in the seen flag alone is enough, even though the status is the same and the run is
    // finished.
    EXPECT_TRUE(TurnText::needsReading(done, seen));
}
