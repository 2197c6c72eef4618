/*
 * Compares before it sets: two picked rows that include `current` are still reduced to that one,
 * which also becomes the current index.
 */
#include "gui/history/list_pick.h"

namespace ListPick {

void show(QItemSelectionModel& selection, const QModelIndex& current)
{
    const QModelIndexList picked = selection.selectedIndexes();
    if (!current.isValid())
        selection.clearSelection();
    else if (picked.size() != 1 || picked.first() != current)
        selection.setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
}

} // namespace ListPick
