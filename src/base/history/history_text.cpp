/*
 * Compares, searches and flattens texts for the history records. The comparisons, the prompt key
 * and the search rest on composed(), and the overloads of same() unwrap optionals and lists until
 * two plain strings are left. oneLine stands apart and does not compose.
 */
#include "base/history/history_text.h"

#include "base/foundation/graphemes.h"

namespace HistoryText {

QString composed(const QString& text)
{
    // Most texts are plain ASCII, which is composed already; normalising it is the costly part.
    for (const QChar c : text) {
        // Combining marks start at U+0300. A ready-made "é" (U+00E9) passes untouched, while "e"
        // followed by U+0301 is normalised.
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

// The plain comparison comes first, so identical texts skip the composing.
bool same(const QString& a, const QString& b) { return a == b || composed(a) == composed(b); }

bool same(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are present or both absent here. Two absent texts are equal, but an absent one and an
    // empty one are not.
    return !a || same(*a, *b);
}

bool same(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool same(const std::optional<QStringList>& a, const std::optional<QStringList>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || same(*a, *b);
}

QString promptKey(const QString& prompt) { return foundation::graphemePrefix(composed(prompt), 40); }

bool contains(const QString& text, const QString& part)
{
    return composed(text).contains(composed(part), Qt::CaseInsensitive);
}

QString oneLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Replacing one for one keeps the length, so a carriage return with a line feed becomes
        // two spaces.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

} // namespace HistoryText
