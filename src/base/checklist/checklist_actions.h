#pragma once
// The actions one checklist row offers: the same menu for a board card, a table row and the
// detail pane. Only the verbs the row's list allows are offered; an entry that needs words
// asks for them first and runs nothing when the prompt is cancelled or left empty.
#include "base/checklist/checklist_item.h"
#include "base/checklist/checklist_menu_entry.h"

class ChecklistModel;

namespace ChecklistActions {

// The estimate choices as labelled and as sent: "1d" is a working day of eight hours.
struct Estimate {
    QString label;
    QString value;
};
const QList<Estimate>& estimates();

QList<ChecklistMenuEntry> entries(ChecklistModel& board, const ChecklistItem& item);

// The bulk bar's actions over the ticked rows, in its order: each runs one verb per ticked row
// (ascending ids, one after another); "Clear" only empties the ticks.
QList<ChecklistMenuEntry> bulk(ChecklistModel& board);
// "3 selected".
QString bulkCount(const ChecklistModel& board);

} // namespace ChecklistActions
