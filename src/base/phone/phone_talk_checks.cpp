// The echo and mid-thought tests.
#include "base/phone/phone_talk.h"

#include <QRegularExpression>
#include <QSet>

namespace {
// Judges heard text by plain word rules, keeping no state. Both the echo test and its word
// splitting rest on the category test here, while the mid-thought test splits at white space
// instead, so that "i'm" stays one word. The comparisons lean on the numeric order of
// QChar::Category, where marks come first, then numbers, with letters further on.
bool wordChar(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat <= QChar::Mark_Enclosing || (cat >= QChar::Number_DecimalDigit && cat <= QChar::Number_Other)
           || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
}

bool punctuation(QChar c) { return c.isPunct(); }
} // namespace

QStringList PhoneTalk::words(const QString& text)
{
    QStringList out;
    QString word;
    // Walks whole code points, so a letter outside the basic plane is not cut into two surrogates.
    // An apostrophe separates: "Don't stop" gives "don", "t", "stop".
    for (const char32_t c : text.toLower().toUcs4()) {
        if (wordChar(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            out << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        out << word;
    return out;
}

bool PhoneTalk::isEcho(const QString& heard, const QString& said)
{
    const QStringList h = words(heard);
    const QStringList saidWords = words(said);
    // Only the heard side counts repeats: "yes yes ok" against "yes" has 2 hits of 3, and 10 >= 9
    // makes it an echo.
    const QSet<QString> s(saidWords.begin(), saidWords.end());
    if (h.isEmpty() || s.isEmpty())
        return false;
    qsizetype hits = 0;
    for (const QString& w : h) {
        if (s.contains(w))
            ++hits;
    }
    // 3 of 5 is exactly 0.6 and counts: compare in whole numbers.
    return hits * 5 >= h.size() * 3;
}

bool PhoneTalk::midThought(const QString& text)
{
    const QString t = text.trimmed().toLower();
    // Must run before the final-mark test below, which would take "..." for a finished sentence.
    for (const char* open : {",", "...", "…", "-"}) {
        if (t.endsWith(QString::fromUtf8(open)))
            return true;
    }
    if (t.isEmpty())
        return false;
    if (QStringLiteral("?.!。！？").contains(t.back()))
        return false;
    const QStringList pieces = t.split(
        QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    QString last = pieces.last();
    // Trims punctuation at the ends only: "(and" becomes "and" and matches, and a piece of nothing
    // but punctuation becomes empty and does not.
    qsizetype from = 0, to = last.size();
    while (from < to && punctuation(last.at(from)))
        ++from;
    while (to > from && punctuation(last.at(to - 1)))
        --to;
    last = last.mid(from, to - from);
    static const QStringList trailing{
        QStringLiteral("and"),     QStringLiteral("but"),  QStringLiteral("so"),    QStringLiteral("or"),
        QStringLiteral("because"), QStringLiteral("then"), QStringLiteral("um"),    QStringLiteral("uh"),
        QStringLiteral("like"),    QStringLiteral("the"),  QStringLiteral("a"),     QStringLiteral("an"),
        QStringLiteral("to"),      QStringLiteral("of"),   QStringLiteral("with"),  QStringLiteral("that"),
        QStringLiteral("if"),      QStringLiteral("when"), QStringLiteral("which"), QStringLiteral("my"),
        QStringLiteral("i'm"),     QStringLiteral("is"),   QStringLiteral("was"),   QStringLiteral("for"),
    };
    return trailing.contains(last);
}
