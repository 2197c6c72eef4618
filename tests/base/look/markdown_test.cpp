// The block grammar of agent markdown: each case is an input and the blocks it gives.
#include "base/look/markdown.h"

#include <gtest/gtest.h>

using Markdown::Block;

namespace {
// Checks how agent text is cut into blocks: headings, paragraphs, lists, code and tables. Each
// case pairs an input with the blocks it should give, and both the parser's result and the
// expected list go through the same show function, so blocks are compared as readable text. The
// grammar works line by line: lines of one kind gather into a block until a blank line or a line
// of another kind ends it. A second test calls the list-item rule directly on single lines.
struct Case {
    const char* name;
    QString input;
    QList<Block> blocks;
};

// Prints for each kind only the fields that kind uses. Since the tests compare these strings, a
// difference in a field left out here would go unnoticed. The « » marks make leading, trailing and
// empty texts visible in a failure message.
QString show(const QList<Block>& blocks)
{
    QStringList out;
    for (const Block& b : blocks) {
        // There is no default branch, so a new kind would print nothing until it gets a case of
        // its own.
        switch (b.kind) {
        case Block::Kind::heading:
            out << QStringLiteral("heading %1 «%2»").arg(b.level).arg(b.text);
            break;
        case Block::Kind::paragraph:
            out << QStringLiteral("paragraph «%1»").arg(b.text);
            break;
        case Block::Kind::bullets:
            out << QStringLiteral("bullets [«%1»]").arg(b.items.join(QStringLiteral("», «")));
            break;
        case Block::Kind::code:
            out << QStringLiteral("code «%1»").arg(b.text);
            break;
        case Block::Kind::table: {
            QStringList rows;
            // Rows are printed one by one with their own cells, so rows of different widths stay
            // distinguishable.
            for (const QStringList& r : b.rows)
                rows << QStringLiteral("[«%1»]").arg(r.join(QStringLiteral("», «")));
            out << QStringLiteral("table [%1]").arg(rows.join(QStringLiteral(", ")));
            break;
        }
        }
    }
    return out.join(QStringLiteral(" | "));
}

// Carriage return and line feed each end a line. "a", this text and "b" therefore give three lines
// with an empty one between, which splits the paragraph, while a lone CR or LF just joins the two
// lines with a space.
const QString crlf = QStringLiteral("\r\n");
} // namespace

// Outside code, lines are trimmed first, no-break spaces included, and indentation has no meaning:
// a nested item joins the same flat list. Inside a fence nothing is trimmed or interpreted until a
// closing fence, which may itself be indented, or the end of the text.
TEST(MarkdownBlocks, CasesGiveTheirBlocks)
{
    // Some rows fix less obvious choices. Heading level is the plain count of hashes, so seven
    // give level 7, and no space is needed after them. Bulleted and numbered items share one list,
    // and the numbers are dropped. An alignment row is left out of a table and gives no block when
    // it stands alone. After "1." exactly one space is removed, so a second one stays in the item.
    // A fence at the very end still gives a code block, with empty text.
    const QList<Case> cases = {
        {"empty", "", {}},
        {"blank lines only", "\n  \n\t\n", {}},
        {"heading, joined paragraph, mixed list",
         "# Title\nSome text\nmore text\n\n- a\n- b\n1. c",
         {Block::heading(1, "Title"), Block::paragraph("Some text more text"), Block::bullets({"a", "b", "c"})}},
        {"heading without space", "#Title", {Block::heading(1, "Title")}},
        {"heading text trimmed", "###   x", {Block::heading(3, "x")}},
        {"bare hash", "#", {Block::heading(1, "")}},
        {"deep heading", "####### x", {Block::heading(7, "x")}},
        {"heading keeps later hashes", "## a # b", {Block::heading(2, "a # b")}},
        {"table with alignment row", "| A | B |\n|---|:-:|\n| 1 | 2 |", {Block::table({{"A", "B"}, {"1", "2"}})}},
        {"alignment row alone", "| --- | --- |", {}},
        {"empty row alone", "||", {}},
        {"rows of different widths", "| a |\n| b | c | d |", {Block::table({{"a"}, {"b", "c", "d"}})}},
        {"cells keep inner empties", "| a || b |", {Block::table({{"a", "", "b"}})}},
        {"code keeps indentation", "```text\nlet x = 1\n    indented\n```", {Block::code("let x = 1\n    indented")}},
        {"open code at the end", "```\nabc", {Block::code("abc")}},
        {"fence as last line", "text\n```", {Block::paragraph("text"), Block::code("")}},
        {"no grammar inside code",
         "```\n# not a heading\n- not an item\n   ```",
         {Block::code("# not a heading\n- not an item")}},
        {"code keeps blank lines and trailing spaces", "```\na  \n\n b\n```", {Block::code("a  \n\n b")}},
        {"fence closes pending paragraph",
         "para\n```\nx\n```\nafter",
         {Block::paragraph("para"), Block::code("x"), Block::paragraph("after")}},
        {"list then paragraph", "- a\nnext", {Block::bullets({"a"}), Block::paragraph("next")}},
        {"paragraph then list", "para\n- a", {Block::paragraph("para"), Block::bullets({"a"})}},
        {"table then paragraph", "| x |\npara", {Block::table({{"x"}}), Block::paragraph("para")}},
        {"paragraph then table", "para\n| x |", {Block::paragraph("para"), Block::table({{"x"}})}},
        {"list then table", "- a\n| x |", {Block::bullets({"a"}), Block::table({{"x"}})}},
        {"table then list", "| x |\n- a", {Block::table({{"x"}}), Block::bullets({"a"})}},
        {"nested item joins the list", "- top\n  - nested", {Block::bullets({"top", "nested"})}},
        {"all three markers", "* a\n+ b\n- c", {Block::bullets({"a", "b", "c"})}},
        {"not numbered items", "1.5 million\n2) two\n1.\n-", {Block::paragraph("1.5 million 2) two 1. -")}},
        {"two-digit number", "12. twelve", {Block::bullets({"twelve"})}},
        {"text after the dot keeps a space", "1.  two spaces", {Block::bullets({" two spaces"})}},
        {"rule and quote are text", "---\n> quoted", {Block::paragraph("--- > quoted")}},
        {"line feed joins", "a\nb", {Block::paragraph("a b")}},
        {"CR LF leaves a blank line", "a" + crlf + "b", {Block::paragraph("a"), Block::paragraph("b")}},
        {"lone CR breaks too", "a\rb", {Block::paragraph("a b")}},
        {"unicode line separators", QStringLiteral("a\u2028b\u2029c\u0085d"), {Block::paragraph("a b c d")}},
        {"lines trimmed of spaces and tabs",
         "\t  # T \t\n\u00A0para\u00A0",
         {Block::heading(1, "T"), Block::paragraph("para")}},
        {"heading ends a list",
         "- a\n# H\n- b",
         {Block::bullets({"a"}), Block::heading(1, "H"), Block::bullets({"b"})}},
        {"blank line splits lists", "- a\n\n- b", {Block::bullets({"a"}), Block::bullets({"b"})}},
        {"non-ASCII digits number an item", QStringLiteral("\u0663. three"), {Block::bullets({"three"})}},
        {"raw HTML is paragraph text", "<script>alert(1)</script>", {Block::paragraph("<script>alert(1)</script>")}},
    };
    // Failures do not stop the loop, and the case name tells which input differs.
    for (const Case& c : cases)
        EXPECT_EQ(show(Markdown::blocks(c.input)), show(c.blocks)) << c.name;
}

// Works on one line as given, without trimming. That is why "- " is an item with empty text here,
// while a lone "-" in a whole document, already trimmed, stays paragraph text.
TEST(MarkdownBlocks, BulletRecognisesOnlyItems)
{
    const struct {
        const char* line;
        // No value means the line is not an item; an empty string means an item without text.
        std::optional<QString> item;
    } cases[] = {
        {"- a", "a"},
        {"* a", "a"},
        {"+ a", "a"},
        {"-a", std::nullopt},
        {"- ", ""},
        {"3. c", "c"},
        {"3.c", std::nullopt},
        {". x", std::nullopt},
        {"a. x", std::nullopt},
        {"1.2. x", std::nullopt},
        {"10. ten", "ten"},
        {"2) two", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Markdown::bullet(QString::fromUtf8(c.line)), c.item) << c.line;
}
