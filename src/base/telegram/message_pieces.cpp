/*
 * Walks the text by grapheme boundaries and copies it out in slices. Each slice starts where the
 * last one ended, so the pieces joined give the text back.
 */
#include "base/telegram/message_pieces.h"

#include <QTextBoundaryFinder>

QStringList message_pieces::cut(const QString& text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype end = start;
        for (qsizetype characters = 0; characters < characterLimit; ++characters) {
            const qsizetype next = finder.toNextBoundary();
            if (next < 0)
                break;
            // 5000 emoji of two units each become pieces of 2048, 2048 and 904.
            if (next - start > unitLimit) {
                // One character alone longer than the limit (never in real text) still goes.
                if (end == start)
                    end = next;
                break;
            }
            end = next;
        }
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}
