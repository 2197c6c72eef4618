/*
 * Parses inline markdown into styled spans and writes them as Qt rich text. InlineParser scans the
 * text once, building a list of nodes and two stacks, one of delimiter runs and one of open
 * brackets, that point into it by index. Links are settled when their "]" is met, the remaining
 * emphasis after the scan, both by setting flags and links on nodes already made. spans() then
 * drops emptied nodes and joins equal neighbours. richText() escapes each piece before wrapping it
 * in markup, and opensLink() judges a target separately.
 */
#include "base/look/markdown_inline.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace Markdown {

namespace {
// Single bits, so that nested styles add up on one node: strong inside emphasis gives 3.
enum Flag : unsigned { fStrong = 1, fEmphasis = 2, fStrike = 4, fCode = 8 };

// A stretch of text with one look. Delimiter runs and opening brackets get nodes of their own, so
// they can be shortened or emptied later without touching the text around them.
struct Node {
    QString text;
    unsigned flags = 0;
    QString link;
};

// A run of "*", "_" or "~" that may still pair up. `count` and the text of its node shrink
// together as characters are used.
struct Delimiter {
    qsizetype node;
    QChar ch;
    int count;    // characters left in the run
    int original; // the run's length as written (the rule of three reads it)
    bool canOpen;
    bool canClose;
};

struct Bracket {
    qsizetype node;
    bool image;
    // The size of the delimiter stack when the bracket opened. Entries from here up lie inside the
    // bracket; emphasis passes for inner links never remove anything below it, so it stays valid.
    qsizetype delimiterBottom;
    // Turned off once a link has closed inside this bracket; its own "]" is then plain text.
    bool active = true;
};

// The characters a backslash can escape; before anything else the backslash itself stays in the
// text.
bool isAsciiPunct(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The code point ending just before `i`, or a space at the start.
char32_t before(const QString& s, qsizetype i)
{
    if (i <= 0)
        return U' ';
    const QChar lo = s[i - 1];
    // Joins a surrogate pair, since half of one would not be classed as the space or punctuation
    // the flanking test looks for.
    if (lo.isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 2], lo);
    return lo.unicode();
}

// The code point starting at `i`, or a space at the end.
char32_t at(const QString& s, qsizetype i)
{
    if (i >= s.size())
        return U' ';
    const QChar hi = s[i];
    if (hi.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(hi, s[i + 1]);
    return hi.unicode();
}

bool isSpace(char32_t c) { return QChar::isSpace(c); }
bool isPunctuation(char32_t c) { return QChar::isPunct(c) || QChar::isSymbol(c); }

// "&amp;", "&#35;", "&#x1F600;": the character it names, or none.
std::optional<QString> entity(const QString& s, qsizetype i, qsizetype* length)
{
    static const QRegularExpression re(
        QStringLiteral("\\G&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z][A-Za-z0-9]{1,31}));"));
    const auto m = re.match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return std::nullopt;
    *length = m.capturedLength();
    if (m.hasCaptured(1) || m.hasCaptured(2)) {
        // Cannot overflow: the pattern admits at most 7 decimal or 6 hexadecimal digits.
        const uint cp = m.hasCaptured(1) ? m.captured(1).toUInt() : m.captured(2).toUInt(nullptr, 16);
        // Zero, surrogates and values past the end of Unicode become U+FFFD, so "&#0;" still
        // yields a character.
        const bool valid = cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        const char32_t c = valid ? char32_t(cp) : U'\uFFFD';
        return QString::fromUcs4(&c, 1);
    }
    // Qt's HTML reader knows the named entities; a name it does not know comes back as typed.
    const QString typed = m.captured(0);
    // The pattern lets just "&", letters, digits and ";" get this far, so the HTML reader never
    // sees a tag.
    const QString decoded = QTextDocumentFragment::fromHtml(typed).toPlainText();
    if (decoded.isEmpty() || decoded == typed)
        return std::nullopt;
    return decoded;
}

class InlineParser {
public:
    explicit InlineParser(const QString& s) : s_(s) {}

    // Each branch moves `i` on by at least one. Code spans and autolinks are consumed whole where
    // they start, so a "*" or "]" inside them never reaches the stacks. The last text must be
    // flushed before the final emphasis pass, which sets flags on nodes and not on pending text.
    QList<Span> run()
    {
        qsizetype i = 0;
        const qsizetype n = s_.size();
        while (i < n) {
            const QChar c = s_[i];
            if (c == u'\\') {
                if (i + 1 < n && isAsciiPunct(s_[i + 1])) {
                    pending_ += s_[i + 1];
                    i += 2;
                } else {
                    pending_ += c;
                    ++i;
                }
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'&') {
                qsizetype len = 0;
                if (auto e = entity(s_, i, &len)) {
                    pending_ += *e;
                    i += len;
                } else {
                    pending_ += c;
                    ++i;
                }
            } else if (c == u'<') {
                i = autolink(i);
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = delimiterRun(i);
            } else if (c == u'!' && i + 1 < n && s_[i + 1] == u'[') {
                openBracket(QStringLiteral("!["), true);
                i += 2;
            } else if (c == u'[') {
                openBracket(QStringLiteral("["), false);
                ++i;
            } else if (c == u']') {
                i = closeBracket(i);
            } else {
                pending_ += c;
                ++i;
            }
        }
        flushText();
        processEmphasis(0);
        return spans();
    }

private:
    // Must run before any other node is appended, or the pending text would land after it.
    void flushText()
    {
        if (!pending_.isEmpty())
            nodes_.append({pending_, 0, {}});
        pending_.clear();
    }

    qsizetype runLength(qsizetype i, QChar c) const
    {
        qsizetype j = i;
        while (j < s_.size() && s_[j] == c)
            ++j;
        return j - i;
    }

    // Looks for a closing run of exactly the opening length: in "``a`b``" the single backquote is
    // skipped and the content is "a`b". Backslashes and entities inside stay as typed.
    qsizetype codeSpan(qsizetype i)
    {
        const qsizetype open = runLength(i, u'`');
        for (qsizetype j = i + open; j < s_.size();) {
            if (s_[j] != u'`') {
                ++j;
                continue;
            }
            const qsizetype close = runLength(j, u'`');
            if (close == open) {
                QString content = s_.mid(i + open, j - (i + open));
                bool allSpaces = true;
                for (QChar ch : content)
                    allSpaces = allSpaces && ch == u' ';
                // One space is taken off each end, so that "`` `a` ``" can show "`a`"; content
                // made of spaces alone is kept.
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') && !allSpaces)
                    content = content.mid(1, content.size() - 2);
                flushText();
                nodes_.append({content, fCode, {}});
                return j + close;
            }
            j += close;
        }
        // No closing run of the same length: the backquotes are text.
        pending_ += s_.mid(i, open);
        // Skips the whole run, so that a shorter part of it is not tried as an opener.
        return i + open;
    }

    // Tries a URI first, then a mail address, whose link gains "mailto:" while the text stays as
    // typed. With neither, just the "<" becomes text and scanning goes on behind it, which is how
    // HTML tags end up as text.
    qsizetype autolink(qsizetype i)
    {
        static const QRegularExpression uri(QStringLiteral("\\G<([A-Za-z][A-Za-z0-9+.\\-]{1,31}:[^<>\\x00-\\x20]*)>"));
        static const QRegularExpression mail(
            QStringLiteral("\\G<([A-Za-z0-9.!#$%&'*+/=?^_`{|}~\\-]+@[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?"
                           "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?)*)>"));
        const auto opts = QRegularExpression::AnchorAtOffsetMatchOption;
        if (const auto m = uri.match(s_, i, QRegularExpression::NormalMatch, opts); m.hasMatch()) {
            flushText();
            nodes_.append({m.captured(1), 0, m.captured(1)});
            return i + m.capturedLength();
        }
        if (const auto m = mail.match(s_, i, QRegularExpression::NormalMatch, opts); m.hasMatch()) {
            flushText();
            nodes_.append({m.captured(1), 0, QStringLiteral("mailto:") + m.captured(1)});
            return i + m.capturedLength();
        }
        pending_ += u'<';
        return i + 1;
    }

    qsizetype delimiterRun(qsizetype i)
    {
        const QChar c = s_[i];
        const qsizetype len = runLength(i, c);
        // Three or more tildes are no strikethrough and stay text.
        if (c == u'~' && len > 2) {
            pending_ += s_.mid(i, len);
            return i + len;
        }
        const char32_t prev = before(s_, i), next = at(s_, i + len);
        // A run can open when it leans on the text after it and close when it leans on the text
        // before it. In "2 * 3" it has spaces on both sides and does neither.
        const bool leftFlanking = !isSpace(next) && (!isPunctuation(next) || isSpace(prev) || isPunctuation(prev));
        const bool rightFlanking = !isSpace(prev) && (!isPunctuation(prev) || isSpace(next) || isPunctuation(next));
        bool canOpen = leftFlanking, canClose = rightFlanking;
        // Underscores inside a word do nothing: in "a_b_c" each run leans both ways with no
        // punctuation beside it, so it can neither open nor close. "*" has no such limit.
        if (c == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(prev));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(next));
        }
        flushText();
        // The run starts out as ordinary text, so whatever finds no partner shows as written.
        nodes_.append({s_.mid(i, len), 0, {}});
        delimiters_.append({nodes_.size() - 1, c, int(len), int(len), canOpen, canClose});
        return i + len;
    }

    void openBracket(const QString& text, bool image)
    {
        flushText();
        nodes_.append({text, 0, {}});
        brackets_.append({nodes_.size() - 1, image, delimiters_.size()});
    }

    // Handles "]" in one of three ways: with no usable bracket open, or with no valid "(...)"
    // behind it, it is text; otherwise the nodes since the bracket become a link or an image's alt
    // text. The bracket is popped in each case where there is one.
    qsizetype closeBracket(qsizetype i)
    {
        if (brackets_.isEmpty() || !brackets_.last().active) {
            if (!brackets_.isEmpty())
                brackets_.removeLast();
            pending_ += u']';
            return i + 1;
        }
        QString destination;
        const qsizetype end = linkTail(i + 1, &destination);
        const Bracket b = brackets_.takeLast();
        if (end < 0) {
            pending_ += u']';
            return i + 1;
        }
        flushText();
        // Settles the emphasis inside the brackets first and clears its delimiters, so that in
        // "*[a*](u)" the inner "*" pairs with nothing outside the link.
        processEmphasis(b.delimiterBottom);
        // Emptied and not removed, because the stacks refer to nodes by index; spans() skips it.
        nodes_[b.node].text.clear();
        if (!b.image) {
            for (qsizetype k = b.node + 1; k < nodes_.size(); ++k)
                if (nodes_[k].link.isEmpty())
                    nodes_[k].link = destination;
            // Links do not nest: an enclosing "[" can no longer start one.
            for (Bracket& earlier : brackets_)
                if (!earlier.image)
                    earlier.active = false;
        }
        return end;
    }

    // "(destination "title")" right after "]": the index after ")" and the destination, or -1.
    qsizetype linkTail(qsizetype j, QString* destination) const
    {
        const qsizetype n = s_.size();
        auto skipSpaces = [&](qsizetype k) {
            while (k < n && (s_[k] == u' ' || s_[k] == u'\t'))
                ++k;
            return k;
        };
        if (j >= n || s_[j] != u'(')
            return -1;
        qsizetype k = skipSpaces(j + 1);
        QString dest;
        // The "<...>" form may hold spaces and parentheses, which would end or nest the bare form
        // below.
        if (k < n && s_[k] == u'<') {
            ++k;
            while (k < n && s_[k] != u'>') {
                if (s_[k] == u'<')
                    return -1;
                if (s_[k] == u'\\' && k + 1 < n && isAsciiPunct(s_[k + 1]))
                    ++k;
                dest += s_[k++];
            }
            if (k >= n)
                return -1;
            ++k;
        } else {
            // Balanced parentheses belong to the destination: "(a(b)c)" gives "a(b)c". The ")"
            // that ends the link leaves `depth` at -1, so a value above 0 afterwards means an
            // inner "(" was never closed.
            int depth = 0;
            while (k < n) {
                const QChar c = s_[k];
                if (c.isSpace() || c.unicode() < 0x20)
                    break;
                if (c == u'\\' && k + 1 < n && isAsciiPunct(s_[k + 1])) {
                    dest += s_[k + 1];
                    k += 2;
                    continue;
                }
                if (c == u'(')
                    ++depth;
                if (c == u')' && depth-- == 0)
                    break;
                dest += c;
                ++k;
            }
            if (depth > 0)
                return -1;
        }
        const qsizetype afterDest = k;
        k = skipSpaces(k);
        // A title needs white space before it. It is checked for its closing mark and then
        // dropped, as a Span has no place for it.
        if (k < n && (s_[k] == u'"' || s_[k] == u'\'' || s_[k] == u'(') && k > afterDest) {
            const QChar close = s_[k] == u'(' ? u')' : s_[k];
            ++k;
            while (k < n && s_[k] != close) {
                if (s_[k] == u'\\' && k + 1 < n && isAsciiPunct(s_[k + 1]))
                    ++k;
                ++k;
            }
            if (k >= n)
                return -1;
            k = skipSpaces(k + 1);
        }
        if (k >= n || s_[k] != u')')
            return -1;
        *destination = dest;
        return k + 1;
    }

    // CommonMark's emphasis pass over the delimiters from `bottom` up; afterwards none of
    // them is left on the stack (unmatched ones stay in the text as they were written).
    void processEmphasis(qsizetype bottom)
    {
        // Goes through the closers from left to right and looks back from each for the nearest
        // opener that fits, but never below `bottom`.
        qsizetype ci = bottom;
        while (ci < delimiters_.size()) {
            const Delimiter& closer = delimiters_[ci];
            if (!closer.canClose) {
                ++ci;
                continue;
            }
            qsizetype found = -1;
            for (qsizetype oi = ci - 1; oi >= bottom; --oi) {
                const Delimiter& o = delimiters_[oi];
                if (o.ch != closer.ch || !o.canOpen)
                    continue;
                if (o.ch == u'~') {
                    // Tildes pair at equal length alone: "~a~~" stays text.
                    if (o.count != closer.count)
                        continue;
                } else if ((o.canClose || closer.canOpen) && (o.original + closer.original) % 3 == 0
                           && !(o.original % 3 == 0 && closer.original % 3 == 0)) {
                    // The rule of three: in "*a**b*" the middle run could open or close, and 1 + 2
                    // is a multiple of 3, so it does not close the first "*". The last "*" does,
                    // and "**" stays as text.
                    continue;
                }
                found = oi;
                break;
            }
            if (found < 0) {
                // A run that cannot open either is of no more use; one that can stays for a later
                // closer.
                if (!closer.canOpen)
                    delimiters_.remove(ci);
                else
                    ++ci;
                continue;
            }
            Delimiter& o = delimiters_[found];
            Delimiter& c = delimiters_[ci];
            int use;
            unsigned flag;
            if (c.ch == u'~') {
                use = c.count;
                flag = fStrike;
            } else {
                // Takes two characters where both sides have them. "***a***" is paired twice,
                // first as strong with 3 and 3, then as emphasis with the 1 and 1 left over.
                use = (o.count >= 2 && c.count >= 2) ? 2 : 1;
                flag = use == 2 ? fStrong : fEmphasis;
            }
            for (qsizetype k = o.node + 1; k < c.node; ++k)
                nodes_[k].flags |= flag;
            o.count -= use;
            c.count -= use;
            nodes_[o.node].text.chop(use);
            nodes_[c.node].text.remove(0, use);
            // Read before the removals below, which shift the list that `o` and `c` refer into.
            const bool openerDone = o.count == 0, closerDone = c.count == 0;
            // Delimiters between the pair can no longer match anything outside it.
            delimiters_.remove(found + 1, ci - found - 1);
            // With the runs between gone, the closer sits right after the opener. Removing either
            // one moves the rest down, so `ci` ends on the closer if it has characters left, or
            // else on the run after it.
            ci = found + 1;
            if (closerDone)
                delimiters_.remove(ci);
            if (openerDone) {
                delimiters_.remove(found);
                --ci;
            }
        }
        delimiters_.resize(bottom);
    }

    // Joins neighbours of equal look, because unmatched delimiters and brackets split the text: "a
    // * b" is three nodes but one span.
    QList<Span> spans() const
    {
        QList<Span> out;
        for (const Node& node : nodes_) {
            if (node.text.isEmpty())
                continue;
            Span s{node.text,
                   bool(node.flags & fStrong),
                   bool(node.flags & fEmphasis),
                   bool(node.flags & fStrike),
                   bool(node.flags & fCode),
                   node.link};
            if (!out.isEmpty()) {
                Span& last = out.last();
                if (last.strong == s.strong && last.emphasis == s.emphasis && last.strikethrough == s.strikethrough
                    && last.code == s.code && last.link == s.link) {
                    last.text += s.text;
                    continue;
                }
            }
            out.append(s);
        }
        return out;
    }

    // A reference, so the text must outlive the parser.
    const QString& s_;
    QString pending_;
    // Grows only at the end and never loses a node, which keeps the indices in both stacks valid.
    QList<Node> nodes_;
    QList<Delimiter> delimiters_;
    QList<Bracket> brackets_;
};
} // namespace

// The length counts UTF-16 units. An empty text is not refused; it gives an empty list.
std::optional<QList<Span>> inlineSpans(const QString& text)
{
    if (text.size() > maxInlineLength)
        return std::nullopt;
    return InlineParser(text).run();
}

namespace {
// Qt's rich text does not resolve the generic "monospace" itself; name the font the fixed
// font actually comes out as.
QString monospace()
{
    QString family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    // The name is put between single quotes in a style attribute, and these characters could end
    // the name, the declaration or the attribute.
    family.remove(u'\'').remove(u'"').remove(u';').remove(u'<').remove(u'>');
    return family.isEmpty() ? QStringLiteral("monospace") : family;
}
} // namespace

QString richText(const QList<Span>& spans)
{
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    for (const Span& s : spans) {
        // Escaped first, before any markup is added, so that the tags put around it below stay
        // intact.
        QString piece = s.text.toHtmlEscaped();
        QStringList style;
        if (s.strong)
            style << QStringLiteral("font-weight: bold");
        if (s.emphasis)
            style << QStringLiteral("font-style: italic");
        if (s.strikethrough)
            style << QStringLiteral("text-decoration: line-through");
        if (s.code)
            style << QStringLiteral("font-family: '%1', monospace").arg(monospace());
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a "%2" in the text itself would be replaced too.
        if (!style.isEmpty())
            piece = QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(QStringLiteral("; ")), piece);
        if (!s.link.isEmpty())
            piece = QStringLiteral("<a href=\"%1\">%2</a>").arg(s.link.toHtmlEscaped(), piece);
        html += piece;
    }
    return html + QStringLiteral("</span>");
}

QString richText(const QString& text)
{
    if (auto spans = inlineSpans(text))
        return richText(*spans);
    // A default Span has no style and no link, so the refused text passes through the same
    // escaping.
    Span plain;
    plain.text = text;
    return richText(QList<Span>{plain});
}

bool opensLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

} // namespace Markdown
