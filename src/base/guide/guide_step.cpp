/*
 * Sorts a step's wording into a kind and, for typing steps, pulls out the text to type. Kinds and
 * words translate both ways through one table, so the two directions cannot drift apart. kindFor
 * falls back on the wording when no known kind is given; value() goes by the stored kind and
 * leaves the sentence to valueOf, which cuts it down in a fixed order.
 */
#include "base/guide/guide_step.h"

#include "base/foundation/plain_text.h"

#include <QRegularExpression>

#include <array>
#include <initializer_list>
#include <utility>

namespace {
constexpr std::array<std::pair<GuideStep::Kind, const char*>, 4> stepKinds{{
    {GuideStep::Kind::click, "click"},
    {GuideStep::Kind::type, "type"},
    {GuideStep::Kind::enter, "enter"},
    {GuideStep::Kind::see, "see"},
}};
}

std::optional<GuideStep::Kind> GuideStep::kindFrom(const QString& text)
{
    for (const auto& [kind, word] : stepKinds)
        if (text == QLatin1String(word))
            return kind;
    return std::nullopt;
}

QString GuideStep::text(Kind kind)
{
    for (const auto& [k, word] : stepKinds)
        if (k == kind)
            return QString::fromLatin1(word);
    return {};
}

namespace {

bool stepStartsWith(const QString& t, std::initializer_list<const char*> heads)
{
    for (const char* h : heads)
        if (t.startsWith(QLatin1String(h)))
            return true;
    return false;
}

} // namespace

GuideStep::KindRule GuideStep::kindFor(const QString& say, const std::optional<QString>& given)
{
    const QString t = foundation::trimBlanks(say).toLower();
    const std::optional<Kind> named = given ? kindFrom(*given) : std::nullopt;
    // A given "type" does not return here, because the wording must still tell whether Return
    // follows.
    if (named && *named != Kind::type)
        return {*named, false};
    if (!named) {
        // The bare word is tested here because the typing test below wants a space after it:
        // "Enter" alone is a key press, "Enter your name" is typing.
        if (stepStartsWith(t, {"press enter", "press return", "hit enter"}) || t == QLatin1String("enter"))
            return {Kind::enter, false};
        if (!stepStartsWith(t, {"type", "enter ", "paste"}))
            return {Kind::click, false};
    }
    static const std::initializer_list<const char*> enterPhrases{"press enter", "press return", "hit enter",
                                                                 "hit return",  "then enter",   "and enter"};
    bool thenEnter = false;
    for (const char* p : enterPhrases)
        thenEnter = thenEnter || t.contains(QLatin1String(p));
    return {Kind::type, thenEnter};
}

std::optional<QString> GuideStep::value() const
{
    if (kind != Kind::type)
        return std::nullopt;
    return valueOf(say);
}

std::optional<QString> GuideStep::valueOf(const QString& say)
{
    const QString s = foundation::trimBlanks(say);
    // Only the first colon splits, so a value with its own colon, such as a web address, stays
    // whole.
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QString head = s.left(colon).trimmed().toLower();
    if (head != QLatin1String("type") && head != QLatin1String("enter") && head != QLatin1String("paste"))
        return std::nullopt;
    QString v = foundation::trimBlanks(s.mid(colon + 1));
    static const QRegularExpression tails[] = {
        QRegularExpression(QStringLiteral(R"(,?\s+(and\s+)?then\s+(press|hit)\s+(enter|return)\.?$)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(,?\s+and\s+(press|hit)\s+(enter|return)\.?$)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(\s+(in|into)\s+the\s+[^,:]{0,40}?(box|field|bar)\.?$)"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    // Each pattern is anchored at the end, so the order counts: in "hello in the search box, and
    // press Enter" the key phrase must go first, which leaves "hello in the search box" for the
    // last pattern to cut to "hello".
    for (const QRegularExpression& re : tails) {
        const QRegularExpressionMatch m = re.match(v);
        if (m.hasMatch())
            v.remove(m.capturedStart(), m.capturedLength());
    }
    static const std::array<std::pair<char16_t, char16_t>, 4> quotes{
        {{u'"', u'"'}, {u'\u201C', u'\u201D'}, {u'\'', u'\''}, {u'\u2018', u'\u2019'}}};
    // The size check keeps a lone quote mark from matching as both ends. Blanks inside the quotes
    // are kept.
    for (const auto& [open, close] : quotes)
        if (v.size() > 1 && v.front() == open && v.back() == close)
            v = v.mid(1, v.size() - 2);
    if (v.isEmpty())
        return std::nullopt;
    return v;
}
