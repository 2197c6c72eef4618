// The snippet file as written and read back, and the names snippets are saved under.
#include "base/snippets/lens_file.h"
#include "base/snippets/lens_store.h"

#include <gtest/gtest.h>

namespace {

// What the store writes for a name, a summary and a body, and what reading that file gives.
TEST(LensFile, WritesAndReadsBack)
{
    struct Case {
        const char* what;
        QString summary, body;
        QByteArray file;
        QString bodyRead; // the body as read back
    };
    const Case cases[] = {
        {"summary and body", "Short", "Say it short.", "# n\n\n> Short\n\nSay it short.\n", "Say it short."},
        {"no summary block when it is empty", "", "text", "# n\n\ntext\n", "text"},
        {"a summary of blanks is a summary", "  ", "text", "# n\n\n>   \n\ntext\n", "text"},
        {"indentation, an inner empty line and a trailing space stay", "s", "first\n  indented\n\nlast ",
         "# n\n\n> s\n\nfirst\n  indented\n\nlast \n", "first\n  indented\n\nlast "},
        {"leading line breaks go", "", "\n\nafter", "# n\n\nafter\n", "after"},
        {"leading spaces stay", "", "  indented start", "# n\n\n  indented start\n", "  indented start"},
        {"a first line of spaces is written but not read back", "", "   \nsecond", "# n\n\n   \nsecond\n", "second"},
        {"a final line break is kept", "", "ends\n", "# n\n\nends\n\n", "ends\n"},
        {"an empty body", "s", "", "# n\n\n> s\n\n\n", ""},
        {"a title-like line inside the body stays", "", "# not a title", "# n\n\n# not a title\n", "# not a title"},
        {"counter and emoji", "", "🏞️ {n} ", "# n\n\n🏞️ {n} \n", "🏞️ {n} "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = LensFile::compose("n", c.summary, c.body);
        EXPECT_EQ(file, c.file);
        const LensParts read = LensFile::parse(*LensFile::decode(file));
        EXPECT_EQ(read.summary, c.summary);
        EXPECT_EQ(read.body, c.bodyRead);
    }
}

// Files written by hand: the title and the summary are optional and only recognised where
// the reader looks for them.
TEST(LensFile, ReadsHandWrittenFiles)
{
    struct Case {
        const char* what;
        QString text;
        LensParts parts;
    };
    const Case cases[] = {
        {"no title, no summary", "\n\nJust text\nmore\n", {"", "Just text\nmore"}},
        {"a title that is not the first line stays in the body", "\n# Title\nbody", {"", "# Title\nbody"}},
        {"the title's text is ignored", "# Something Else\n\n> sum\n\nbody\n", {"sum", "body"}},
        {"a summary with two spaces keeps one", "# n\n\n>  spaced\n\nbody", {" spaced", "body"}},
        {"without a summary a quoted first line becomes one", "# n\n\n> quoted\nrest\n", {"quoted", "rest"}},
        {"\">\" without a blank is body", "# n\n\n>no\n", {"", ">no"}},
        {"blank lines of spaces and tabs before the summary", "# n\n \t\n> s\n\t\nb\n", {"s", "b"}},
        {"only one final line break goes", "b\n\n\n", {"", "b\n\n"}},
        {"an empty file", "", {"", ""}},
        {"a title alone", "# n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LensFile::parse(c.text), c.parts);
    }
}

// A file written on Windows: CR LF ends its lines, so its summary is found and no CR stays in
// the body; written back, it keeps CR LF.
TEST(LensFile, CrLfEndsALineAndIsWrittenBack)
{
    const QString windows = "# n\r\n\r\n> Short\r\n\r\nfirst\r\n  second\r\n\r\nlast\r\n";
    const LensParts parts = LensFile::parse(windows);
    EXPECT_EQ(parts, (LensParts{"Short", "first\n  second\n\nlast"}));
    EXPECT_TRUE(LensFile::crlf(windows));
    EXPECT_EQ(LensFile::compose("n", parts.summary, parts.body, true), windows.toUtf8());
    EXPECT_EQ(LensFile::compose("n", parts.summary, parts.body), QString(windows).remove(u'\r').toUtf8());

    struct Case {
        const char* what;
        QString text;
        bool crlf;
    };
    const Case cases[] = {
        {"LF", "# n\n\nbody\n", false},
        {"no line break at all", "body", false},
        {"CR LF on the first line decides", "a\r\nb\n", true},
        {"a CR elsewhere does not", "a\nb\r\n", false},
        {"a file that begins with CR LF", "\r\nbody", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LensFile::crlf(c.text), c.crlf) << c.what;
    // A lone CR is no line end: it stays in the text.
    EXPECT_EQ(LensFile::parse("a\rb").body, "a\rb");
}

TEST(LensFile, BytesThatAreNotUtf8AreNoText)
{
    EXPECT_FALSE(LensFile::decode(QByteArray("# n\n\n\xff\xfe broken\n")));
    EXPECT_EQ(LensFile::decode(QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
}

TEST(LensFile, NamesAreLowerCaseLettersDigitsDashAndUnderscore)
{
    struct Case {
        QString from, name;
    };
    const Case cases[] = {
        {"  Hello World  ", "helloworld"},
        {";My-Abbrev", "my-abbrev"},
        {"snake_case_2", "snake_case_2"},
        {"a.b/c d", "abcd"},
        {"Élan Ärger", "élanärger"},
        // A letter written with a combining accent keeps its accent.
        {QString::fromUtf8("E\xcc\x81T\xc3\xa9"), "été"},
        {"日本語テキスト", "日本語テキスト"},
        {"Ωμέγα٣", "ωμέγα٣"},
        {"... / !?", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        EXPECT_EQ(LensStore::name(c.from), c.name);
    }
}

} // namespace
