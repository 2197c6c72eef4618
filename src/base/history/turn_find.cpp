/*
 * Searches turns and moves through the matches without keeping state: the caller holds the current
 * index, which refers to the match list, not to the turns.
 */
#include "base/history/turn_find.h"

#include "base/history/history_text.h"

#include <algorithm>

namespace TurnFind {

QList<qsizetype> matches(const QList<HistoryTurn>& turns, const QString& find)
{
    QList<qsizetype> out;
    if (find.isEmpty())
        return out;
    auto has = [&](const QString& text) { return HistoryText::contains(text, find); };
    for (qsizetype i = 0; i < turns.size(); ++i) {
        const HistoryTurn& t = turns.at(i);
        const QStringList also = t.also.value_or(QStringList());
        if (has(t.prompt) || has(t.answer) || std::any_of(also.cbegin(), also.cend(), has))
            out.append(i);
    }
    return out;
}

int step(int index, int s, qsizetype count)
{
    if (count <= 0)
        return -1;
    const qsizetype n = count;
    // Without this, -1 stepping back gives -2, the last but one; from 0, five matches give 4.
    const qsizetype i = index < 0 && s < 0 ? 0 : index;
    return int(((i + s) % n + n) % n);
}

QString counter(int index, qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("None");
    // Clamped at both ends: index -1 shows 1, and index 7 of 3 shows "3 of 3".
    const qsizetype position = std::min<qsizetype>(std::max(index, 0) + 1, count);
    return QStringLiteral("%1 of %2").arg(position).arg(count);
}

} // namespace TurnFind
