// The Snippets menu's rows from the library, the titles the styling splits, and the lines of
// the menu check.
#include "base/snippets/snippets_menu.h"
#include "base/snippets/checks/snippets_menu_check.h"
#include "base/snippets/snippet_menu_title.h"
#include "lens_library.h"

#include <gtest/gtest.h>

namespace {

// Checks how snippets become menu rows and how a row's single title string carries three columns.
// title() joins name, summary and trigger, parts() splits them again, and candidate() tells such
// titles from ordinary ones. rows() builds the menu from a store and two callbacks; a row's
// choose() runs later, so some tests change the library between building and choosing. The check
// functions at the end turn counts and titles into PASS and FAIL lines.
TEST(SnippetMenuTitle, TitlesAndTheirParts)
{
    struct Case {
        QString name, summary, trigger;
        QString title;
    };
    // An EN SPACE divides name from summary, so ordinary spaces inside a summary cannot be taken
    // for the divider.
    const QString en(QChar(0x2002));
    // The tab stays even when the trigger is empty, whereas the EN SPACE is left out when there is
    // no summary.
    const Case cases[] = {
        {"review", "Check the code", ";review", "review" + en + "Check the code\t;review"},
        {"sig", "", ";sig", "sig\t;sig"},
        {"plain", "words", "", "plain" + en + "words\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(SnippetMenuTitle::title(c.name, c.summary, c.trigger), c.title);
        const SnippetTitleParts p = SnippetMenuTitle::parts(c.title);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.summary, c.summary);
        EXPECT_EQ(p.trigger, c.trigger);
        EXPECT_TRUE(SnippetMenuTitle::candidate(c.title));
    }
    // A summary holding EN SPACEs keeps them; pieces after a second tab are dropped.
    EXPECT_EQ(SnippetMenuTitle::parts("a" + en + "b" + en + "c\tt\tmore"),
              (SnippetTitleParts{"a", "b" + en + "c", "t", "a" + en + "b" + en + "c"}));
    // This title has no tab, unlike all those in the table above.
    EXPECT_FALSE(SnippetMenuTitle::candidate("Edit snippets…"));
    EXPECT_EQ(SnippetMenuTitle::tabStop(100.2, 30.1), 159);
}

// Separators show as "-", so one comparison covers both the titles and the place of the dividing
// line.
QStringList titles(const QList<MenuItem>& rows)
{
    QStringList out;
    for (const MenuItem& r : rows)
        out << (r.isSeparator() ? QStringLiteral("-") : r.title);
    return out;
}

TEST(SnippetsMenu, OneRowPerActiveSnippetThenEdit)
{
    LensLibrary lib;
    lib.mine("review.md", "# review\n\n> Check the code\n\nPlease review.\n");
    lib.mine("Big.md", "# Big\n\nBIG\n");
    lib.mine("sig.md", "# sig\n\nBest\n");
    lib.inSet("Fun", "cat.md", "# cat\n\n> meow\n\nmeow\n");
    lib.inSet("Off", "gone.md");
    // The raw string keeps the backslash, so it is the JSON parser that turns \t into a real tab
    // inside the abbreviation.
    LensLibrary::write(lib.root + "/abbreviations.json", R"({"sig": "--s\tx"})");
    const LensStore store = lib.store();
    store.setOffSets({"Off"});
    QStringList pasted;
    int edits = 0;
    const QList<MenuItem> rows = SnippetsMenu::rows(store, {[&](const QString& t) { pasted << t; }, [&] { ++edits; }});
    const QString en(QChar(0x2002));
    // Rows are in name order across the sets, "Big.md" appears as "big", and the switched-off
    // "gone" has no row.
    EXPECT_EQ(titles(rows),
              (QStringList{"big\t;big", "cat" + en + "meow\t;cat", "review" + en + "Check the code\t;review",
                           "sig\t--s x", "-", "Edit snippets…"}))
        << "a tab in an abbreviation cannot move the column";
    rows[2].choose();
    EXPECT_EQ(pasted, QStringList{"Please review."});
    rows.last().choose();
    EXPECT_EQ(edits, 1);

    // A snippet gone since the menu opened pastes nothing.
    QFile::remove(lib.root + "/sig.md");
    // This row was built while the file existed, so choosing it has to look the snippet up again.
    rows[3].choose();
    EXPECT_EQ(pasted.size(), 1);
}

// A snippet whose file cannot be read whole keeps its row, which says why, is not offered, and
// pastes nothing (an empty text would take the place of the typed trigger).
TEST(SnippetsMenu, AFileNotReadWholeHasARowThatSaysSo)
{
    LensLibrary lib;
    // The byte 0xFF never occurs in valid UTF-8, so the file cannot be decoded whole.
    lib.mine("bad.md", "# bad\n\n> was a summary\n\n\xff\n");
    lib.mine("good.md", "# good\n\n> fine\n\ntext\n");
    QStringList pasted;
    const QList<MenuItem> rows = SnippetsMenu::rows(lib.store(), {[&](const QString& t) { pasted << t; }, {}});
    const QString en(QChar(0x2002));
    // The reason takes the place of the summary, even though the summary line itself is readable.
    EXPECT_EQ(titles(rows), (QStringList{"bad" + en + "can't be read: not UTF-8 text\t;bad",
                                         "good" + en + "fine\t;good", "-", "Edit snippets…"}));
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_TRUE(rows[1].enabled);
    // Called directly although the row is disabled: the action must do nothing by itself and not
    // rely on the menu to block it.
    rows[0].choose();
    EXPECT_TRUE(pasted.isEmpty());
}

TEST(SnippetsMenu, NamesDifferingInCaseAndAnEmptyLibrary)
{
    LensLibrary lib;
    lib.mine("a.md");
    lib.inSet("Work", "A.md"); // the file "A.md" is the snippet "a": only one row
    lib.inSet("Work", "B.md");
    QStringList names;
    // Rows can be built without callbacks. The ids use the lower-case name, and the empty one
    // belongs to the separator.
    for (const MenuItem& r : SnippetsMenu::rows(lib.store(), {}))
        names << r.id;
    EXPECT_EQ(names, (QStringList{"snippet:a", "snippet:b", "", "snippets.edit"}));

    LensLibrary empty;
    EXPECT_EQ(titles(SnippetsMenu::rows(empty.store(), {})), (QStringList{"-", "Edit snippets…"}));
}

TEST(SnippetsMenuCheck, TheLines)
{
    using SnippetsMenuCheck::Line;
    struct Case {
        // All snippet rows; the styled count is this minus the raw titles, so 5 with 4 raw gives
        // 1.
        qsizetype total;
        QStringList raw;
        Line line;
    };
    // No rows at all is a failure, since nothing was shown to be styled. At most three raw titles
    // are quoted, with a tab written as \t.
    const Case cases[] = {
        {0, {}, {false, "FAIL at launch: 0 of 0 styled"}},
        {5, {}, {true, "PASS at launch: 5 of 5 styled"}},
        {5, {"x\t;x"}, {false, "FAIL at launch: 4 of 5 styled (raw: \"x\\t;x\")"}},
        {5, {"a", "b", "c", "d"}, {false, "FAIL at launch: 1 of 5 styled (raw: \"a\", \"b\", \"c\")"}},
    };
    for (const Case& c : cases) {
        const Line got = SnippetsMenuCheck::styling("at launch", c.total, c.raw);
        EXPECT_EQ(got.passed, c.line.passed) << c.line.text.toStdString();
        EXPECT_EQ(got.text, c.line.text);
    }
    EXPECT_TRUE(SnippetsMenuCheck::onlyEditRow({"Edit snippets…"}).passed);
    // The edit row is present, so it is the additional title that makes this fail.
    const Line extra = SnippetsMenuCheck::onlyEditRow({"Edit snippets…", "Other"});
    EXPECT_FALSE(extra.passed);
    EXPECT_EQ(extra.text, "FAIL the menu is the snippets and Edit snippets… only: [\"Edit snippets…\", \"Other\"]");
    EXPECT_EQ(SnippetsMenuCheck::expect(true, "x").text, "PASS x");
    EXPECT_EQ(SnippetsMenuCheck::summary(0), "all passed");
    EXPECT_EQ(SnippetsMenuCheck::summary(2), "2 failed");
}

} // namespace
