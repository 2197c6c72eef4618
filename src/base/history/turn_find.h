#pragma once
// Finding a word among the turns of one session: which turns match, stepping from match to
// match with wrap-around, and the find bar's counter.
#include "base/history/history_turn.h"

#include <QList>
#include <QString>

namespace TurnFind {

// The positions in `turns` of the turns whose prompt, answer or further messages contain
// `find` (any case); none for an empty text.
QList<qsizetype> matches(const QList<HistoryTurn>& turns, const QString& find);
// The match position after a step of `step` (+1 or -1) from `index` among `count` matches;
// -1 when there are none. From no current match (-1) a forward step lands on the first match
// and a backward one on the last.
int step(int index, int step, qsizetype count);
// "None" without matches, else "<position> of <count>"; the position never exceeds the count.
QString counter(int index, qsizetype count);

} // namespace TurnFind
