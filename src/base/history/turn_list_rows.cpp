/*
 * Flattens the model into rows, so a pinned turn can appear twice; the "pin:" prefix keeps the two
 * copies' tags apart.
 */
#include "base/history/turn_list_rows.h"

#include "base/history/history_model.h"

namespace TurnListRows {

QList<TurnListRow> of(const HistoryModel& model)
{
    using K = TurnListRow::Kind;
    QList<TurnListRow> rows;
    const QList<HistoryTurn> here = model.pinnedHere();
    if (!here.isEmpty()) {
        rows.append({.kind = K::section, .text = QStringLiteral("Pinned")});
        for (const HistoryTurn& t : here)
            rows.append({.kind = K::turn, .turn = t, .pinned = true, .tag = QStringLiteral("pin:") + t.id()});
    }
    // Added even when nothing is pinned, so the full list follows a section row in either case.
    rows.append({.kind = K::section, .text = here.isEmpty() ? QString() : QStringLiteral("All turns")});
    for (const HistoryTurn& t : model.turns())
        rows.append({.kind = K::turn, .turn = t, .pinned = model.isPinned(t), .tag = t.id()});
    return rows;
}

} // namespace TurnListRows
