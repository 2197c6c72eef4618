// The report card's rules: cleaning one line, the report's lines, subject and snippet with their
// cuts counted in user-perceived characters, the body without its subject line, the kind chip,
// which parts of an opened card show, the fuel texts, the details rows and the batch section,
// over run folders written file by file.
#include "base/agent_window/report_card.h"
#include "base/agents/agent_test_support.h"
#include "base/foundation/graphemes.h"
#include "base/look/clock_style.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using agenttest::Files;

namespace ReportCard {
// Lets GoogleTest print a row as text when a comparison fails. It has to be in the namespace of
// DetailRow to be found by argument-dependent lookup. The tooltip is cut to 20 characters, as it
// can be a whole folder path.
void PrintTo(const DetailRow& r, std::ostream* os)
{
    *os << '{' << r.name.toStdString() << ", " << r.value.toStdString() << ", " << r.note.toStdString() << ", "
        << r.tooltip.left(20).toStdString() << '}';
}
} // namespace ReportCard

namespace {

// The separator with its spaces, as it is expected between the parts of snippets and status lines.
const QString dot = QStringLiteral(" \u00B7 ");

// Run folders in a temporary folder; the run value carries what the store reads at once.
struct Runs {
    // Deletes the folders when it goes out of scope. A run made here holds just the path, so the
    // Runs object must live as long as files are read through its runs.
    QTemporaryDir dir;
    // Sets the id, folder, status and kind on the value itself. Other facts, such as the report,
    // the satellite or the cost, exist only as files named by the keys of the map. A run is a
    // "pull" unless the caller says otherwise.
    Run make(const QString& id, const QString& status, Files files,
             std::optional<QString> kind = QStringLiteral("pull"))
    {
        Run r;
        r.id = id;
        r.dir = dir.path() + u'/' + id;
        r.status = status;
        r.kind = std::move(kind);
        // The folder is made even when there are no files to write, so a run without files still
        // has a real directory.
        QDir().mkpath(r.dir);
        for (auto it = files.begin(); it != files.end(); ++it)
            agenttest::write(r.dir + u'/' + it.key(), it.value());
        return r;
    }
};

TEST(ReportCardClean, StripsMarkersLinksAndAddresses)
{
    struct Case {
        const char* name;
        QString line;
        QString want;
    };
    // The leading run may mix markers, digits, dots and spaces, which is why "## 1. " goes as a
    // whole; it ends at the first other character, so the "2 -" after "Step" stays. Double
    // asterisks go wherever they are, single ones just at the start: "*soft*" keeps its second
    // star. An address goes up to the next space, with the comma after it, and the spaces on both
    // sides remain: "see  then". A link needs its round bracket directly after the square one.
    const Case cases[] = {
        {"heading with bold, link and bare address",
         "## **Big** news: [the post](https://x.example/p) at https://x.example/a today",
         "Big news: the post at  today"},
        {"numbered heading loses the number too", "## 1. First things", "First things"},
        {"leading number of the text goes (lossy)", "3 things to know", "things to know"},
        {"bare date cleans to nothing", "2026-01-06.", ""},
        {"quote and bullet markers", "> \u2022 quoted bullet", "quoted bullet"},
        {"list item with emphasis star", "* - item", "item"},
        {"only the leading run is stripped", "Step 2 - then 3.", "Step 2 - then 3."},
        {"two links keep both texts", "[one](a) and [two](b)", "one and two"},
        {"a bracket that is no link stays", "[x] done (soon)", "[x] done (soon)"},
        {"plain http address goes with its path", "see http://a.b/c?d=e, then", "see  then"},
        {"single asterisks stay", "*soft* and **hard**", "soft* and hard"},
        {"unicode digits and spaces lead too", QStringLiteral("\u0663\u00A0\u2003Arabic three"), "Arabic three"},
        {"empty line", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::clean(c.line), c.want) << c.name;
}

TEST(ReportCardLines, NonEmptyLinesTrimmedHorizontally)
{
    struct Case {
        const char* name;
        std::optional<QString> result;
        QStringList want;
    };
    // A missing report and one with nothing but a line break both give an empty list. Trimming
    // takes tabs, wide spaces and the carriage return of a CRLF file from the ends of a line,
    // while the two spaces inside "second  line" stay.
    const Case cases[] = {
        {"no result", std::nullopt, {}},
        {"empty result", QStringLiteral("\n"), {}},
        {"blank lines dropped, inner spaces kept",
         QStringLiteral("\n\n  # Title  \n\n\tsecond  line\t\n"),
         {"# Title", "second  line"}},
        {"space separators trimmed", QStringLiteral("\u00A0\u2002wide\u3000\n"), {"wide"}},
        {"lines of white space only are dropped", QStringLiteral("a\n \t \nb\n"), {"a", "b"}},
        {"carriage returns of CRLF files", QStringLiteral("first\r\nsecond\r\n"), {"first", "second"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::lines(c.result), c.want) << c.name;
}

TEST(ReportCardSubject, SubjectAndSnippetOfTheLines)
{
    struct Case {
        const char* name;
        QStringList lines;
        std::optional<QString> subject;
        std::optional<QString> snippet;
    };
    // The subject is the cleaned first line. The snippet joins the cleaned second and third lines
    // with the separator, and a fourth line is ignored. Lines are not skipped when they clean to
    // nothing: "---" and "words" give the separator followed by "words", and "1." and "-" give the
    // bare separator. None means that the line is missing; an empty subject means that it cleaned
    // to nothing.
    const Case cases[] = {
        {"no lines", {}, std::nullopt, std::nullopt},
        {"a single line: subject only", {"# Today"}, "Today", std::nullopt},
        {"two list items joined",
         {"# Today", "- first item", "- second item", "- third"},
         "Today",
         "first item" + dot + "second item"},
        {"second line cleans to nothing", {"Title", "---", "words"}, "Title", dot + "words"},
        {"only a second line", {"Title", "**Bold** [link](x)"}, "Title", "Bold link"},
        {"bare date: empty subject, not none", {"2026-01-06", "Body"}, "", "Body"},
        {"second and third clean to nothing", {"T", "1.", "-"}, "T", dot},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportCard::subject(c.lines), c.subject) << c.name;
        EXPECT_EQ(ReportCard::snippet(c.lines), c.snippet) << c.name;
    }
}

TEST(ReportCardSubject, CutsCountUserPerceivedCharacters)
{
    // Each unit is one character on screen but several UTF-16 units.
    struct Case {
        const char* name;
        QString unit;
    };
    const Case cases[] = {
        {"ascii", "a"},
        {"combining accent", QStringLiteral("e\u0301")},
        {"flag", QStringLiteral("\U0001F1EB\U0001F1F7")},
        {"family emoji", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
    };
    for (const Case& c : cases) {
        // 301 characters on screen, well over both limits.
        const QString longLine = QStringLiteral("Z") + c.unit.repeated(300);
        const auto s = ReportCard::subject({longLine});
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(foundation::graphemeCount(*s), 140) << c.name;
        // Compares the text as well as the count: the Z and 139 units make 140.
        EXPECT_EQ(*s, QStringLiteral("Z") + c.unit.repeated(139)) << c.name;

        // The limit of 220 holds for the joined snippet. The second line alone is already longer,
        // so the cut falls inside it, and neither the separator nor the third line appears.
        const auto n = ReportCard::snippet({"T", longLine, longLine});
        ASSERT_TRUE(n) << c.name;
        EXPECT_EQ(foundation::graphemeCount(*n), 220) << c.name;
        EXPECT_EQ(*n, QStringLiteral("Z") + c.unit.repeated(219)) << c.name;
    }
    // Short enough: nothing is cut.
    EXPECT_EQ(ReportCard::subject({QString(140, u'x')}), QString(140, u'x'));
}

TEST(ReportCardBody, LeavesOutLeadingBlanksAndTheSubjectLine)
{
    struct Case {
        const char* name;
        QString text;
        QString want;
    };
    // Leading blank lines go first, then the line whose cleaned text is the subject. What follows
    // is left untouched, so the blank line after "# Today" and the indentation of the nested item
    // survive. A text with nothing else in it gives an empty string.
    const Case cases[] = {
        {"subject line removed, inner blank and indentation stay", "# Today\n\n- A\n  - nested\n",
         "\n- A\n  - nested\n"},
        {"leading blank lines never show", "\n \n\t\n# Today\nBody\n", "Body\n"},
        {"a single line leaves the empty text", "Only line\n", ""},
        {"blank text", " \n\n", ""},
        {"indented subject line matches after trimming", "   ## **Hi**\nrest", "rest"},
    };
    // The lines come from the same text, as for a real report, so the first line that is not blank
    // matches the subject.
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::bodyWithoutSubject(c.text, ReportCard::lines(c.text)), c.want) << c.name;

    // Another text whose first line is not the report's subject keeps it.
    EXPECT_EQ(ReportCard::bodyWithoutSubject("Other\nmore", {"Subject"}), "Other\nmore");
    // With no lines, a first line that cleans to nothing is taken as the subject.
    EXPECT_EQ(ReportCard::bodyWithoutSubject("2026-01-06\nmore", {}), "more");
}

TEST(ReportCardLabel, KindChipFirstMatchWins)
{
    using O = std::optional<QString>;
    struct Case {
        const char* name;
        O satellite, kind, watch;
        QString want;
    };
    // A satellite name is taken as soon as it is set, even when empty, before the kind is looked
    // at. The watch word counts only for a check and must be in lower case: "Changed" falls back
    // to "Check". In the same way "Report" is not "report" and ends up as "Pull".
    const Case cases[] = {
        {"satellite wins over report", "scout", "report", {}, "scout"},
        {"empty satellite is still a name", "", "check", "done", ""},
        {"no kind", {}, {}, {}, "Pull"},
        {"report", {}, "report", {}, "Report"},
        {"check done", {}, "check", "done", "Done"},
        {"check changed", {}, "check", "changed", "Changed"},
        {"check with capitalised word", {}, "check", "Changed", "Check"},
        {"check without watch file", {}, "check", {}, "Check"},
        {"pull", {}, "pull", {}, "Pull"},
        {"other kind", {}, "Report", {}, "Pull"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::label(c.satellite, c.kind, c.watch), c.want) << c.name;

    Runs runs;
    // This form takes the run and reads the satellite and watch files itself. The white space
    // around " scout \n" must be trimmed, or the chip would show it.
    EXPECT_EQ(ReportCard::label(runs.make("20260106-080000", "done", {{"satellite", " scout \n"}}, "report")), "scout");
    EXPECT_EQ(ReportCard::label(runs.make("20260106-080001", "done", {{"watch", "changed\n"}}, "check")), "Changed");
}

TEST(ReportCardLabel, AuthorShownAndSymbol)
{
    struct Case {
        QString author, shown, symbol;
    };
    // Just the lead and the watcher have symbols of their own. An empty author is shown as
    // "Agent", and other names are shown as they are with the plain person.
    const Case cases[] = {
        {"Lead", "Lead", "person.2.fill"},
        {"Watcher", "Watcher", "eye.fill"},
        {"", "Agent", "person.fill"},
        {"scout", "scout", "person.fill"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportCard::authorShown(c.author), c.shown) << c.author.toStdString();
        EXPECT_EQ(ReportCard::authorSymbol(c.author), c.symbol) << c.author.toStdString();
    }
}

TEST(ReportCardParts, WhatTheOpenedCardShows)
{
    using S = ReportCard::Status;
    using P = ReportCard::Parts;
    // The six flags stand in the order in which parts takes them, so the bare true and false
    // values in the rows below can be read off here.
    struct Case {
        const char* name;
        S status;
        bool result, members, reply, member, heartbeat, cost;
        P want; // report, batch, replies, rating, fuel
    };
    // Without the status done and a result everything is off. Past that, the batch follows members
    // and the fuel follows cost. Replies need the reply action and a run that is neither a
    // member's nor a heartbeat; the rating needs the same except for the reply action, so it stays
    // on in the last row.
    const Case cases[] = {
        {"finished lone report", S::done, true, false, true, false, false, true, {true, false, true, true, true}},
        {"team report with members", S::done, true, true, true, false, false, false, {true, true, true, true, false}},
        {"missing result: nothing past the log", S::done, false, true, true, false, false, true, {}},
        {"working", S::working, true, true, true, false, false, true, {}},
        {"failed", S::failed, true, false, true, false, false, true, {}},
        {"heartbeat: no replies, no rating",
         S::done,
         true,
         false,
         true,
         false,
         true,
         true,
         {true, false, false, false, true}},
        {"member's own card: no replies, no rating",
         S::done,
         true,
         false,
         true,
         true,
         false,
         false,
         {true, false, false, false, false}},
        {"no reply action: rating stays",
         S::done,
         true,
         false,
         false,
         false,
         false,
         false,
         {true, false, false, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::parts(c.status, c.result, c.members, c.reply, c.member, c.heartbeat, c.cost), c.want)
            << c.name;

    // The same facts read from run folders: an empty marker file counts.
    Runs runs;
    const ::Run heart = runs.make("20260106-090000", "done", {{"result.md", "ok\n"}, {"heartbeat", ""}});
    EXPECT_EQ(ReportCard::parts(heart, false, true), (P{true, false, false, false, false}));
    // Presence counts here, not content: an empty result.md is still a report, and a cost of 0
    // still shows the fuel part.
    const ::Run empty
        = runs.make("20260106-090001", "done", {{"result.md", ""}, {"meta.json", R"({"total_cost_usd": 0})"}});
    EXPECT_EQ(ReportCard::parts(empty, false, true), (P{true, false, true, true, true}));
    // Has a report on disk, but its status is not done, so no part is shown.
    const ::Run died = runs.make("20260106-090002", "died", {{"result.md", "x"}});
    EXPECT_EQ(ReportCard::parts(died, false, true), P{});
}

TEST(ReportCardParts, StatusWordsAndNotices)
{
    EXPECT_EQ(ReportCard::status("done"), ReportCard::Status::done);
    EXPECT_EQ(ReportCard::status("working"), ReportCard::Status::working);
    // Whatever is not exactly "done" or "working" counts as failed, including an empty status and
    // a capitalised "Done".
    for (const char* other : {"died", "", "Done", "stopped"})
        EXPECT_EQ(ReportCard::status(other), ReportCard::Status::failed) << other;

    struct Case {
        std::optional<QString> kind;
        QString want;
    };
    // Kinds without a label of their own, a missing kind and a capitalised "Check" read as
    // pulling.
    const Case cases[] = {
        {"check", QStringLiteral("Checking\u2026")}, {"report", QStringLiteral("Writing the report\u2026")},
        {"pull", QStringLiteral("Pulling\u2026")},   {std::nullopt, QStringLiteral("Pulling\u2026")},
        {"Check", QStringLiteral("Pulling\u2026")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::workingLabel(c.kind), c.want) << c.kind.value_or("(none)").toStdString();
}

TEST(ReportCardParts, StatusLineOfARunWithoutAReport)
{
    // The run started at 10:00:00; "now" is 65 s later.
    const QDateTime now(QDate(2026, 1, 3), QTime(10, 1, 5));
    // Two search steps in the format of events.jsonl, one JSON object per line. The line breaks
    // are ordinary literals between the raw ones, since \n inside a raw string would be two
    // characters. The second search is the newest step.
    const QByteArray search = R"({"type":"assistant","message":{"content":[)"
                              R"({"type":"tool_use","name":"WebSearch","input":{"query":"first"}}]}})"
                              "\n"
                              R"({"type":"assistant","message":{"content":[)"
                              R"({"type":"tool_use","name":"WebSearch","input":{"query":"claude news"}}]}})"
                              "\n";
    struct Case {
        const char* what;
        QString status;
        Files files;
        std::optional<QString> kind;
        std::optional<ReportCard::StatusLine> want;
    };
    // The start time comes from the run's id, 20260103-100000, so 65 s later the elapsed time
    // reads 1:05. The newest step goes between the label and the time. For a failed run the last
    // line of stderr.txt that is not blank is added. The stopped marker wins over the error text,
    // so "killed" does not appear.
    const Case cases[] = {
        {"finished", "done", {{"result.md", "Report"}}, "pull", std::nullopt},
        {"working, no step yet", "working", {}, "pull", ReportCard::StatusLine{"Pulling\u2026" + dot + "1:05", false}},
        {"working check, newest step",
         "working",
         {{"events.jsonl", search}},
         "check",
         ReportCard::StatusLine{"Checking\u2026" + dot + "Searched: claude news" + dot + "1:05", false}},
        {"failed, no error text", "failed", {}, "pull", ReportCard::StatusLine{"This run failed", true}},
        {"failed, the error's last line",
         "died",
         {{"stderr.txt", "Traceback (most recent call last):\n  File x\nError: rate limited\n\n"}},
         "pull",
         ReportCard::StatusLine{"This run failed: Error: rate limited", true}},
        {"stopped by the user",
         "interrupted",
         {{"stopped", ""}, {"stderr.txt", "killed"}},
         "pull",
         ReportCard::StatusLine{"Stopped", true}},
    };
    for (const Case& c : cases) {
        // A new temporary folder for each row: the rows share one run id, so in a common folder
        // the files of one row would still be there for the next.
        Runs runs;
        const ::Run run = runs.make("20260103-100000", c.status, c.files, c.kind);
        const auto got = ReportCard::statusLine(run, now, run.steps());
        // Must end the test on a mismatch, because the block below reads both optionals once got
        // has a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->text, c.want->text) << c.what;
            EXPECT_EQ(got->failed, c.want->failed) << c.what;
        }
    }
}

TEST(ReportCardRating, SymbolsFollowTheStoredVerdict)
{
    using O = std::optional<QString>;
    struct Case {
        O stored;
        QString up, down;
    };
    // A thumb is filled when the stored word is exactly its own verdict, so at most one of the two
    // is filled. "Useful" with a capital fills neither.
    const Case cases[] = {
        {std::nullopt, "hand.thumbsup", "hand.thumbsdown"},
        {"useful", "hand.thumbsup.fill", "hand.thumbsdown"},
        {"not", "hand.thumbsup", "hand.thumbsdown.fill"},
        {"Useful", "hand.thumbsup", "hand.thumbsdown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportCard::ratingSymbol(ReportCard::useful, c.stored), c.up);
        EXPECT_EQ(ReportCard::ratingSymbol(ReportCard::notUseful, c.stored), c.down);
    }
}

TEST(ReportCardFuel, DetailsFuelSumsMembersAndRunFuelIsTheRunAlone)
{
    Runs runs;
    // Input and output tokens are added up: 12000 + 400 = 12400, shown as 12k.
    const ::Run lead = runs.make(
        "20260106-100000", "done",
        {{"meta.json", R"({"total_cost_usd": 0.5, "usage": {"input_tokens": 12000, "output_tokens": 400}})"}},
        "report");
    // Has no input_tokens, so just its 600 output tokens count.
    const ::Run a = runs.make(
        "20260106-100001", "done",
        {{"satellite", "scout"}, {"meta.json", R"({"total_cost_usd": 0.25, "usage": {"output_tokens": 600}})"}});
    // A member without meta.json adds nothing to the sum, but its presence in the list is enough
    // for the words "with its agents".
    const ::Run bare = runs.make("20260106-100002", "done", {{"satellite", "critic"}});
    const ::Run nothing = runs.make("20260106-100003", "done", {});

    struct Case {
        // Qualified because a plain Run would name the member function of the test class here.
        const char* name;
        ::Run run;
        QList<::Run> members;
        bool tokens;
        QString want;
    };
    // With scout the sums are 0.5 + 0.25 = 0.75 dollars and 12400 + 600 = 13000 tokens. The flag
    // picks the unit. A run without usage or cost reads as zero and not as an empty text.
    const Case cases[] = {
        {"dollars with its agents", lead, {a}, false, "$0.75 at API prices with its agents"},
        {"tokens with its agents", lead, {a, bare}, true, "13k tokens with its agents"},
        {"members without meta still say with its agents", lead, {bare}, false, "$0.50 at API prices with its agents"},
        {"lone run", lead, {}, true, "12k tokens"},
        {"nothing anywhere", nothing, {}, false, "$0.00 at API prices"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportCard::fuelText(c.run, c.members, c.tokens), c.want) << c.name;

    // Takes no members, so the lead reads 12k here and not the 13k from above, and the text starts
    // with the word "fuel".
    EXPECT_EQ(ReportCard::runFuelText(lead, true), "fuel 12k tokens");
    EXPECT_EQ(ReportCard::runFuelText(a, false), "fuel $0.25 at API prices");
}

TEST(ReportCardDetails, RowsShownByWhatTheRunHas)
{
    Runs runs;
    const ::Run full = runs.make("20260106-143000", "done",
                                 {{"result.md", "## **Top** story\nmore\n"},
                                  {"model", "claude-sonnet-4-5\n"},
                                  {"meta.json", R"({"total_cost_usd": 0.42, "usage": {"input_tokens": 5}})"}});
    const auto rows = ReportCard::details(full, {}, "Lead", "Daily news", false);
    QStringList names;
    for (const auto& r : rows)
        names.append(r.name);
    // Checks the order as well as the names, and the lines below rely on it, as they pick rows by
    // index.
    EXPECT_EQ(names, (QStringList{"from", "to", "date", "subject", "model", "fuel", "run"}));
    // The mission's title goes into the note, with two leading spaces that set it off from the
    // author.
    EXPECT_EQ(rows[0], (ReportCard::DetailRow{"from", "Lead", "  (Daily news)", {}}));
    EXPECT_EQ(rows[1].value, "you");
    // Pins the year and the closing time and leaves the rest of the date format open. Reading
    // date() without a check relies on the id being a timestamp; a name such as "odd-name" below
    // has no date row.
    EXPECT_TRUE(rows[2].value.contains("2026") && rows[2].value.endsWith(Clock::time(*full.date())))
        << rows[2].value.toStdString();
    EXPECT_EQ(rows[3].value, "Top story");
    EXPECT_EQ(rows[4].value, "claude-sonnet-4-5");
    EXPECT_EQ(rows[5], (ReportCard::DetailRow{"fuel", "$0.42 at API prices", {}, ReportCard::fuelHelp}));
    EXPECT_EQ(rows[6].value, "20260106-143000");
    // The row shows the short id and keeps the full folder path for the tooltip.
    EXPECT_EQ(rows[6].tooltip, full.dir);

    // No date in the name, no result, no model, no meta, no author and no mission.
    const ::Run bare = runs.make("odd-name", "done", {});
    // Passing a member list that is not empty adds "with its agents" even though no fuel was
    // recorded. The fuel row stays with 0 tokens, while date, subject and model disappear.
    const auto few = ReportCard::details(bare, {bare}, "", "", true);
    names.clear();
    for (const auto& r : few)
        names.append(r.name);
    EXPECT_EQ(names, (QStringList{"from", "to", "fuel", "run"}));
    EXPECT_EQ(few[0], (ReportCard::DetailRow{"from", "Agent", {}, {}}));
    EXPECT_EQ(few[2].value, "0 tokens with its agents");
}

TEST(ReportCardBatch, TitleSharesAndMemberEntries)
{
    Runs runs;
    const ::Run lead = runs.make("20260106-110000", "done", {{"meta.json", R"({"total_cost_usd": 1})"}}, "report");
    const ::Run scout = runs.make("20260106-110001", "done",
                                  {{"satellite", "scout\n"},
                                   {"result.md", "# Found\n"},
                                   {"meta.json", R"({"total_cost_usd": 0.2, "usage": {"output_tokens": 1500}})"}});
    // Has no satellite file, unlike the next run, whose file is there but empty. Titles treat the
    // two differently.
    const ::Run anon = runs.make("20260106-110002", "working", {});
    const ::Run blank = runs.make("20260106-110003", "done", {{"satellite", ""}});

    // The number counts all members, but a name is listed only for those with a satellite file. So
    // anon is counted and left out, whereas the empty name of blank is still joined, which leaves
    // the comma and space at the end.
    EXPECT_EQ(ReportCard::batchTitle({scout, anon}), "From 2 agents: scout");
    EXPECT_EQ(ReportCard::batchTitle({scout}), "From 1 agents: scout");
    EXPECT_EQ(ReportCard::batchTitle({anon}), "From 1 agents: ");
    EXPECT_EQ(ReportCard::batchTitle({scout, blank}), "From 2 agents: scout, ");

    const auto s = ReportCard::shares(lead, {scout, anon});
    ASSERT_EQ(s.size(), 3);
    // The lead comes first and is flagged, with its own fuel alone: the 0.2 dollars of scout are
    // not added to it.
    EXPECT_EQ(s[0], (ReportCard::Share{"lead", Fuel{1, 0}, true, {}}));
    EXPECT_EQ(s[1], (ReportCard::Share{"scout", Fuel{0.2, 1500}, false, "scout"}));
    // A member without a name is shown as "agent" and carries an empty name, and its missing
    // meta.json gives zero fuel.
    EXPECT_EQ(s[2], (ReportCard::Share{"agent", Fuel{}, false, ""}));

    // The report is passed on raw, with its heading mark and line break, and 1500 tokens read as
    // 1.5k.
    EXPECT_EQ(ReportCard::member(scout, true), (ReportCard::Member{"scout", "scout", QStringLiteral("fuel 1.5k tokens"),
                                                                   QStringLiteral("# Found\n"), "done"}));
    // Fuel and report are unset when their files are missing. This differs from the shares above,
    // where missing fuel counts as zero.
    EXPECT_EQ(ReportCard::member(anon, true), (ReportCard::Member{"agent", "", std::nullopt, std::nullopt, "working"}));
}

TEST(ReportCardForwarding, TelegramMessageCarriesSubjectThenWholeReport)
{
    Runs runs;
    struct Case {
        const char* name;
        QByteArray result;
        QString want;
    };
    // The subject and a blank line come before the whole report, so the first line appears twice,
    // cleaned and raw. A report without lines has no subject and gets "Report" instead, while a
    // subject that cleaned to nothing stays empty. The last row shows that the message ends with a
    // line break even when the file did not.
    const Case cases[] = {
        {"subject cleaned, then the raw first line again", "## **Big** day\nbody\n",
         "Big day\n\n## **Big** day\nbody\n"},
        {"empty report", "", "Report\n\n\n"},
        {"subject that cleans to nothing", "2026-01-06\nbody", "\n\n2026-01-06\nbody\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each row its own run folder. It fills the last digit of the time, so
        // the id keeps its timestamp form for up to ten rows.
        const ::Run r = runs.make(QStringLiteral("20260106-12000%1").arg(n++), "done", {{"result.md", c.result}});
        const std::optional<QString> text = r.result();
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(ReportCard::telegramMessage(ReportCard::subject(ReportCard::lines(text)), *text), c.want) << c.name;
    }
}

} // namespace
