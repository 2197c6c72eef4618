// Inline markdown: the runs each text gives, that agent HTML stays text and which links may
// be opened.
#include "base/look/markdown_inline.h"

#include <gtest/gtest.h>

using Markdown::Span;

namespace {
// A compact picture of spans: text with markers, **strong**, *em*, ~~strike~~, `code`,
// [text](link).
QString show(const QList<Span>& spans)
{
    // Each span is put in braces, so the picture shows where one run ends and the next begins, not
    // just the styles.
    QString out;
    for (const Span& s : spans) {
        QString t = s.text;
        // Markers are added from the inside out: code, emphasis, strong, strikethrough, link. The
        // expected strings depend on this order; a bold link reads [**text**](url) and a bold,
        // emphasised run has three stars on each side.
        if (s.code)
            t = u'`' + t + u'`';
        if (s.emphasis)
            t = u'*' + t + u'*';
        if (s.strong)
            t = QStringLiteral("**") + t + QStringLiteral("**");
        if (s.strikethrough)
            t = QStringLiteral("~~") + t + QStringLiteral("~~");
        if (!s.link.isEmpty())
            t = u'[' + t + QStringLiteral("](") + s.link + u')';
        out += u'{' + t + u'}';
    }
    return out;
}
} // namespace

// Covers inline syntax alone. Block markers such as "# " or "- " at the start stay ordinary text
// here, and so do HTML tags. Spaces are kept exactly, including runs of them and those at either
// end.
TEST(MarkdownInline, TextsGiveTheirRuns)
{
    // Markers without a partner stay as text. In "**a* b" one of the two opening stars pairs with
    // the closing one and the other becomes a run of its own. Links do not nest: the inner one
    // wins, and the outer brackets and target are plain text. An image leaves just its alt text,
    // which joins the words after it in one run, and its address is dropped. A mail address in
    // angle brackets gets a mailto: target.
    const struct {
        const char* input;
        const char* runs;
    } cases[] = {
        {"plain", "{plain}"},
        {"**bold** and `code`", "{**bold**}{ and }{`code`}"},
        {"*em* _em_ __strong__", "{*em*}{ }{*em*}{ }{**strong**}"},
        {"***both***", "{***both***}"},
        {"~~gone~~ ~one~", "{~~gone~~}{ }{~~one~~}"},
        {"~~~three~~~", "{~~~three~~~}"},
        {"a  b   c", "{a  b   c}"},
        {" leading and trailing ", "{ leading and trailing }"},
        {"snake_case_name", "{snake_case_name}"},
        {"2 * 3 * 4", "{2 * 3 * 4}"},
        {"**unclosed", "{**unclosed}"},
        {"*a **b** c*", "{*a *}{***b***}{* c*}"},
        {"**a* b", "{*}{*a*}{ b}"},
        {"`a  b`", "{`a  b`}"},
        {"`` a ` b ``", "{`a ` b`}"},
        {"`unclosed", "{`unclosed}"},
        {"`**not bold**`", "{`**not bold**`}"},
        {"\\*not em\\*", "{*not em*}"},
        {"a\\b", "{a\\b}"},
        {"&amp; &copy; &#65; &#x42; &bogus;", "{& © A B &bogus;}"},
        {"[site](https://example.com)", "{[site](https://example.com)}"},
        {"[**bold link**](http://a.b \"title\")", "{[**bold link**](http://a.b)}"},
        {"[a](<dest with space>)", "{[a](dest with space)}"},
        {"[a](x(y)z)", "{[a](x(y)z)}"},
        {"[not a link] (x)", "{[not a link] (x)}"},
        {"[a]", "{[a]}"},
        {"[outer [inner](u1)](u2)", "{[outer }{[inner](u1)}{](u2)}"},
        {"<https://x.y/z>", "{[https://x.y/z](https://x.y/z)}"},
        {"<me@example.com>", "{[me@example.com](mailto:me@example.com)}"},
        {"![alt text](file:///etc/passwd) after", "{alt text after}"},
        {"<b>x</b> <img src=\"file:///a.png\">", "{<b>x</b> <img src=\"file:///a.png\">}"},
        {"# not a heading", "{# not a heading}"},
        {"- not an item", "{- not an item}"},
        {"> not a quote", "{> not a quote}"},
        {"[ref]: http://x", "{[ref]: http://x}"},
    };
    for (const auto& c : cases) {
        const auto spans = Markdown::inlineSpans(QString::fromUtf8(c.input));
        // The optional must hold a value before it is dereferenced below. A failure ends the whole
        // test, so later rows do not run.
        ASSERT_TRUE(spans.has_value()) << c.input;
        EXPECT_EQ(show(*spans), QString::fromUtf8(c.runs)) << c.input;
    }
}

TEST(MarkdownInline, OverlongTextIsRefusedAndShownPlain)
{
    // One character over the limit. Refusal is an empty optional, which callers must tell apart
    // from an empty list of spans.
    const QString huge = QString(Markdown::maxInlineLength + 1, u'*');
    EXPECT_FALSE(Markdown::inlineSpans(huge).has_value());
    // richText has no spans to work from here, yet it must still return the text, with its tags
    // escaped on this path as well.
    const QString rich = Markdown::richText(QStringLiteral("<b>") + huge);
    EXPECT_TRUE(rich.contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_FALSE(rich.contains(QStringLiteral("<b>")));
}

// Text from the input can reach the output in three places, as plain text, as code and as a link
// target, and the sample puts markup into each of them.
TEST(MarkdownInline, RichTextEscapesEverythingFromTheText)
{
    const QString rich = Markdown::richText(
        QStringLiteral("<script>x</script> **<i>b</i>** [y](http://a.b/\"onclick=\"z) `<img src=q>`"));
    EXPECT_FALSE(rich.contains(QStringLiteral("<script")));
    EXPECT_FALSE(rich.contains(QStringLiteral("<i>")));
    EXPECT_FALSE(rich.contains(QStringLiteral("<img")));
    // A bare quote from the address would end the href attribute early and turn the rest into an
    // attribute of its own. The word onclick may remain, but only behind an escaped quote.
    EXPECT_FALSE(rich.contains(QStringLiteral("\"onclick")));
    EXPECT_TRUE(rich.contains(QStringLiteral("&lt;script&gt;")));
    // Strong text and code become inline styles, so these two checks show that formatting still
    // works beside the escaping.
    EXPECT_TRUE(rich.contains(QStringLiteral("font-weight: bold")));
    EXPECT_TRUE(rich.contains(QStringLiteral("monospace")));
    EXPECT_TRUE(rich.contains(QStringLiteral("<a href=\"http://a.b/&quot;onclick=&quot;z\">")));
    // Rich text normally collapses runs of spaces; pre-wrap keeps the ones that the spans
    // preserve.
    EXPECT_TRUE(rich.startsWith(QStringLiteral("<span style=\"white-space: pre-wrap\">")));
}

TEST(MarkdownInline, OnlyWebAndMailLinksOpen)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.com/a?b", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:me@example.com", true},
        {"mailto:", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"corvane://pair?code=1", false},
        {"claude://resume", false},
        {"ftp://x.y", false},
        {"relative/path", false},
        {"", false},
        {"data:text/html,<b>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Markdown::opensLink(QUrl(QString::fromUtf8(c.url))), c.opens) << c.url;
}
