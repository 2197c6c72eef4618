// Voice's text rules: the script tests, speakable lines, numbers for the ear and the language
// of a turn.
#include "base/speech/voice.h"

#include <QRegularExpression>

#include <utility>

namespace {

// ICU's classes are Unicode-wide (\d is any decimal digit, \b and \s know every script);
// PCRE matches ASCII only unless asked.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

// The second range is empty by default (from 1 to 0), so it matches nothing when a caller gives
// only one. Code points are compared, not UTF-16 units.
bool anyScalar(const QString& text, char32_t from, char32_t to, char32_t from2 = 1, char32_t to2 = 0)
{
    for (const char32_t c : text.toUcs4()) {
        if ((c >= from && c <= to) || (c >= from2 && c <= to2))
            return true;
    }
    return false;
}

// Covers line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
// paragraph separators.
bool lineBreak(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Tab and the Unicode space separators; line breaks are gone by then.
bool blank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString trimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && blank(s.at(from)))
        ++from;
    while (to > from && blank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

// Every break character ends a line by itself, so "a\r\nb" gives "a", "" and "b"; plain() drops
// the empty one. An empty text gives one empty line.
QStringList lines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (lineBreak(text.at(i))) {
            out << text.mid(start, i - start);
            start = i + 1;
        }
    }
    out << text.mid(start);
    return out;
}

// A table row as "a, b."; none for a separator row or a row of empty cells.
std::optional<QString> tableRow(const QString& line)
{
    // The outer bars go first, or the split would add an empty cell at either end. "| a | b |"
    // becomes " a | b ", then the cells "a" and "b", then "a, b.".
    qsizetype from = 0, to = line.size();
    while (from < to && line.at(from) == QLatin1Char('|'))
        ++from;
    while (to > from && line.at(to - 1) == QLatin1Char('|'))
        --to;
    QStringList cells = line.mid(from, to - from).split(QLatin1Char('|'));
    // Stays true while the cells hold nothing but dashes, colons and spaces. That covers a
    // separator such as "|---|:-:|", and also a row of empty cells, which has no character to
    // clear it.
    bool filler = true;
    for (QString& cell : cells) {
        cell = trimBlanks(cell);
        for (const QChar c : std::as_const(cell)) {
            if (c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
                filler = false;
        }
    }
    if (filler)
        return std::nullopt;
    return cells.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// One replacement step; \1 and \2 in the replacement stand for the captured groups, and an empty
// replacement deletes the match.
struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// Applied from top to bottom. Links must be unwrapped before bare addresses are removed, since the
// address rule runs to the next space: it would take the closing parenthesis with it and leave
// "[docs](" to be read out.
const QList<Rule>& markdownRules()
{
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral("\\[([^\\]]+)\\]\\([^)]+\\)"), kUnicode), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("https?://\\S+"), kUnicode), QString()},
        {QRegularExpression(QStringLiteral("^[#>\\-*+]+\\s*"), kUnicode), QString()},
        {QRegularExpression(QStringLiteral("[*_`]"), kUnicode), QString()},
    };
    return rules;
}

// The order matters, as later rules work on what earlier ones wrote. "5-10%" becomes "5 to 10%",
// then "5 to 10 percent". "$2.5M" becomes "2.5 M dollars", then "2 point 5 M dollars", then "2
// point 5 million dollars". Amounts with two decimals are caught first: "$3.50" is "3 dollars and
// 50 cents". The decimal point rule has to follow the money rules, or "$2.5" would already be "$2
// point 5" and come out as "2 dollars point 5".
const QList<Rule>& earRules()
{
    const auto cs = kUnicode;
    const auto ci = kUnicode | QRegularExpression::CaseInsensitiveOption;
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral("(\\d)\\s*[–-]\\s*(\\d)"), cs), QStringLiteral("\\1 to \\2")},
        {QRegularExpression(QStringLiteral("\\$\\s?(\\d[\\d,]*)\\.(\\d{2})\\b"), cs),
         QStringLiteral("\\1 dollars and \\2 cents")},
        {QRegularExpression(QStringLiteral("\\$\\s?(\\d[\\d,]*(?:\\.\\d+)?)(?:\\s*([kKmM])\\b)?"), cs),
         QStringLiteral("\\1 \\2 dollars")},
        {QRegularExpression(QStringLiteral("(\\d+)\\s*%"), cs), QStringLiteral("\\1 percent")},
        {QRegularExpression(QStringLiteral("(\\d+)\\s*°\\s*([FC])?"), cs), QStringLiteral("\\1 degrees")},
        {QRegularExpression(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*mi\\b"), cs), QStringLiteral("\\1 miles")},
        {QRegularExpression(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*km\\b"), cs), QStringLiteral("\\1 kilometers")},
        {QRegularExpression(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*ft\\b"), cs), QStringLiteral("\\1 feet")},
        {QRegularExpression(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*(min)\\b"), cs), QStringLiteral("\\1 minutes")},
        {QRegularExpression(QStringLiteral("\\b(\\d+)\\s*(hr|hrs)\\b"), cs), QStringLiteral("\\1 hours")},
        {QRegularExpression(QStringLiteral("\\be\\.g\\."), cs), QStringLiteral("for example")},
        {QRegularExpression(QStringLiteral("\\bi\\.e\\."), cs), QStringLiteral("that is")},
        {QRegularExpression(QStringLiteral("\\bvs\\b\\.?"), cs), QStringLiteral("versus")},
        {QRegularExpression(QStringLiteral("&"), cs), QStringLiteral(" and ")},
        {QRegularExpression(QStringLiteral("\\b(\\d+)\\.(\\d+)\\b"), cs), QStringLiteral("\\1 point \\2")},
        // The suffixes rule 3 left before "dollars".
        {QRegularExpression(QStringLiteral("\\bk dollars"), ci), QStringLiteral("thousand dollars")},
        {QRegularExpression(QStringLiteral("\\bm dollars"), ci), QStringLiteral("million dollars")},
    };
    return rules;
}

} // namespace

bool Voice::isJapanese(const QString& text) { return anyScalar(text, 0x3040, 0x30FF); }

bool Voice::isChinese(const QString& text) { return anyScalar(text, 0x4E00, 0x9FFF, 0x3400, 0x4DBF); }

QString Voice::plain(const QString& text)
{
    QStringList kept;
    bool inCode = false;
    for (const QString& raw : lines(text)) {
        QString line = trimBlanks(raw);
        // Tested on the trimmed line, so an indented fence counts too. The fence line itself is
        // dropped, and a fence that is never closed silences the rest of the text.
        if (line.startsWith(QLatin1String("```"))) {
            inCode = !inCode;
            continue;
        }
        if (inCode || line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('|'))) {
            // The row is flattened before the markdown rules run, so emphasis and links inside its
            // cells are still cleaned below.
            const auto row = tableRow(line);
            if (!row)
                continue;
            line = *row;
        }
        for (const Rule& r : markdownRules())
            line.replace(r.pattern, r.replacement);
        // A second check for emptiness, because the rules can use up a whole line: "---" or a line
        // holding just an address leaves nothing.
        if (trimBlanks(line).isEmpty())
            continue;
        // Spelling for the ear comes last, when addresses are gone; earlier, an "&" inside one
        // would have been turned into " and ".
        kept << spoken(line);
    }
    return kept.join(QLatin1Char('\n'));
}

// A money amount without a suffix leaves a gap where the suffix would stand: "$5" becomes "5
// dollars", and the last replacement closes it to "5 dollars".
QString Voice::spoken(const QString& text)
{
    QString out = text;
    for (const Rule& r : earRules())
        out.replace(r.pattern, r.replacement);
    // One pass, left to right: three blanks become two.
    out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out;
}

QString Voice::spokenLanguage() const { return spokenLanguage(whisperModel(), whisperLanguage(), language()); }

QString Voice::spokenLanguage(const std::optional<QString>& whisperModel, const QString& whisperLanguage,
                              const Language& chosen)
{
    if (whisperModel && !whisperLanguage.isEmpty())
        return whisperLanguage;
    return chosen.code();
}

QString Voice::languageOf(const QString& text) const { return languageOf(text, spokenLanguage()); }

QString Voice::languageOf(const QString& text, const QString& spoken)
{
    // Kana decides before ideographs do: "日本語です" contains both and is Japanese.
    if (isJapanese(text))
        return QStringLiteral("ja");
    if (isChinese(text))
        return QStringLiteral("zh");
    // For a Chinese speaker "hello" gives "en", while "2024!" has no letter or mark and stays
    // "zh".
    if (spoken == QLatin1String("zh")) {
        for (const char32_t c : text.toUcs4()) {
            const QChar::Category cat = QChar::category(c);
            if (cat <= QChar::Mark_Enclosing || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other))
                return QStringLiteral("en");
        }
    }
    return spoken;
}
