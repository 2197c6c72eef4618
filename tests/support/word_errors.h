#pragma once
// How far a recognition is from what was said, in words: insertions, deletions and
// substitutions (the word-level edit distance), case ignored. The machine's recogniser carries
// what it learnt of a voice from clip to clip, so the same clip may come out a word apart from
// one run to the next; tests allow a word or two rather than ask for the exact text.
#include <QString>
#include <QStringList>
#include <algorithm>

namespace support {

inline qsizetype wordErrors(const QString& heard, const QString& said)
{
    const QStringList a = heard.toLower().split(' ', Qt::SkipEmptyParts);
    const QStringList b = said.toLower().split(' ', Qt::SkipEmptyParts);
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace support
