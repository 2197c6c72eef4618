#include "base/speech/sentences.h"

#include <QTextBoundaryFinder>

namespace Sentences {

namespace {

bool clauseBreak(QChar c)
{
    static const QString marks = QStringLiteral(",;:\u2013\u2014\uFF0C\uFF1B\uFF1A\u3001");
    return marks.contains(c);
}

// Full-width marks need no space after them to end a clause.
bool fullWidth(QChar c) { return c.unicode() >= 0x3000; }

// Where the first piece of `s` (longer than `longest`) ends.
qsizetype cutOf(const QString& s)
{
    qsizetype space = -1;
    for (qsizetype p = longest; p > shortest; --p) {
        const QChar before = s.at(p - 1);
        if (clauseBreak(before) && (fullWidth(before) || s.at(p).isSpace()))
            return p;
        if (space < 0 && s.at(p).isSpace())
            space = p;
    }
    if (space > 0)
        return space;
    // No break at all: at a character's edge, never inside one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    graphemes.setPosition(longest);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return graphemes.position() > 0 ? graphemes.position() : longest;
}

// Where the text's first piece ends early, or -1 when `s` keeps the usual cut.
qsizetype firstCutOf(const QString& s)
{
    if (s.size() <= firstLongest)
        return -1;
    for (qsizetype p = firstShortest + 1; p < firstLongest; ++p) {
        const QChar before = s.at(p - 1);
        if (clauseBreak(before) && (fullWidth(before) || s.at(p).isSpace()))
            return p;
    }
    return -1;
}

} // namespace

QStringList of(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = finder.toNextBoundary();
        if (to < 0)
            to = text.size();
        const QString s = text.mid(from, to - from).trimmed();
        if (!s.isEmpty())
            out.append(s);
        from = to;
    }
    return out;
}

QStringList spoken(const QString& text)
{
    QStringList out;
    for (QString s : of(text)) {
        if (out.isEmpty())
            if (const qsizetype cut = firstCutOf(s); cut > 0) {
                out.append(s.left(cut).trimmed());
                s = s.mid(cut).trimmed();
            }
        while (s.size() > longest) {
            const qsizetype cut = cutOf(s);
            const QString piece = s.left(cut).trimmed();
            if (!piece.isEmpty())
                out.append(piece);
            s = s.mid(cut).trimmed();
        }
        if (!s.isEmpty())
            out.append(s);
    }
    return out;
}

} // namespace Sentences
