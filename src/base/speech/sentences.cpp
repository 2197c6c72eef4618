#include "base/speech/sentences.h"

#include <QTextBoundaryFinder>

namespace Sentences {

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

} // namespace Sentences
