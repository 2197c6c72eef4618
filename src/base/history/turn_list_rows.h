#pragma once
// The turn list of the shown session: its pinned turns under "Pinned" when there are any, then
// every turn, under "All turns" beside a pinned section and under an empty heading without.
#include "base/history/turn_list_row.h"

#include <QList>

class HistoryModel;

namespace TurnListRows {

QList<TurnListRow> of(const HistoryModel& model);

} // namespace TurnListRows
