#include "base/foundation/graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace foundation {

namespace {

// The UTF-16 position after the first `n` characters, or the text's end.
qsizetype offsetAfter(const QString& text, qsizetype n)
{
    if (n <= 0)
        return 0;
    // Printable ASCII is one character per code unit, and only a CR may join what follows it, so
    // the common case needs no boundary finder (which reads the whole text first). The unit after
    // the n-th is checked too, since a combining mark there would join the n-th.
    const qsizetype look = std::min(text.size(), n + 1);
    bool plain = true;
    for (qsizetype i = 0; plain && i < look; ++i) {
        const char16_t c = text.at(i).unicode();
        plain = c < 0x80 && c != u'\r';
    }
    if (plain)
        return std::min(text.size(), n);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    while (n-- > 0) {
        position = finder.toNextBoundary();
        if (position < 0)
            return text.size();
    }
    return position;
}

// The UTF-16 position before the last `n` characters, or 0.
qsizetype offsetBefore(const QString& text, qsizetype n)
{
    if (n <= 0)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype position = text.size();
    while (n-- > 0) {
        position = finder.toPreviousBoundary();
        if (position < 0)
            return 0;
    }
    return position;
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype n) { return text.left(offsetAfter(text, n)); }

QString graphemeSuffix(const QString& text, qsizetype n) { return text.mid(offsetBefore(text, n)); }

QString graphemeDropLast(const QString& text, qsizetype n) { return text.left(offsetBefore(text, n)); }

} // namespace foundation
