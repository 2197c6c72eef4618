#pragma once
// The one row a list shows as picked, set from the model: `current` alone, or nothing when it is
// not valid. A selection that already is just that row is left alone, so the view neither
// scrolls nor signals a change it did not have.
#include <QItemSelectionModel>
#include <QModelIndex>

namespace ListPick {

void show(QItemSelectionModel& selection, const QModelIndex& current);

} // namespace ListPick
