#pragma once
// A checklist row's actions (or the bulk bar's "Give to") as a Qt menu: entries become
// actions, dividers separators, entries with children submenus. The menus are built afresh each
// time they open, so they always offer what the row's list allows now.
#include "base/checklist/checklist_menu_entry.h"

#include <QList>
#include <QPoint>

class QMenu;
class QWidget;

namespace ChecklistMenu {

void fill(QMenu* menu, const QList<ChecklistMenuEntry>& entries);
// A menu that goes away once closed, opened at `global` without a loop of its own.
QMenu* popup(const QList<ChecklistMenuEntry>& entries, QPoint global, QWidget* parent);

} // namespace ChecklistMenu
