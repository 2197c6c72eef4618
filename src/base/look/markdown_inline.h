#pragma once
// Inline markdown inside one block's text: emphasis, strong emphasis, strikethrough, code
// spans, links and autolinks, backslash escapes and entities, read as CommonMark reads them
// (delimiter runs, flanking, the rule of three), with GitHub's "~" and "~~" strikethrough.
//
// Agent text is outside input. Nothing here interprets HTML: tags are text. Images are not
// loaded; "![alt](src)" shows its alt text. Block syntax ("# ", "- ", "> ") is plain text
// here, and white space is kept as it is.
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace Markdown {

struct Span {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool strikethrough = false;
    bool code = false;
    QString link; // the destination as written; empty when the span is no link

    bool operator==(const Span&) const = default;
};

// The runs of a text, neighbours with the same look joined. None when the text is refused
// (longer than `maxInlineLength`), and the caller then shows it unchanged.
std::optional<QList<Span>> inlineSpans(const QString& text);
inline constexpr qsizetype maxInlineLength = 50000;

// The spans as Qt rich text: every text escaped, white space preserved, code in the
// monospaced family, links as anchors whose targets the view checks before opening.
QString richText(const QList<Span>& spans);
// inlineSpans, or the escaped plain text when they are refused.
QString richText(const QString& text);

// Whether a link from agent text may be opened: http and https with a host, or mailto.
bool opensLink(const QUrl& url);

} // namespace Markdown
