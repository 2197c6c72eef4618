/*
 * Turns a tree of entries into Qt menu items, calling itself for each submenu. fill() only
 * appends, so a menu that is reused must be cleared first.
 */
#include "gui/checklist/checklist_menu.h"

#include "gui/shell/shown.h"

#include <QMenu>

namespace ChecklistMenu {

void fill(QMenu* menu, const QList<ChecklistMenuEntry>& entries)
{
    for (const ChecklistMenuEntry& e : entries) {
        // The order matters: a divider is tested first, so its label and children are ignored.
        if (e.divider) {
            menu->addSeparator();
        } else if (!e.children.isEmpty()) {
            QMenu* sub = menu->addMenu(gui::Shown::words(e.label));
            sub->setEnabled(e.enabled);
            fill(sub, e.children);
        } else {
            QAction* a = menu->addAction(gui::Shown::words(e.label));
            a->setEnabled(e.enabled);
            // Copied, because the entries may be gone by the time the action is triggered.
            const auto run = e.run;
            QObject::connect(a, &QAction::triggered, menu, [run] {
                if (run)
                    run();
            });
        }
    }
}

QMenu* popup(const QList<ChecklistMenuEntry>& entries, QPoint global, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("checklistMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(menu, entries);
    menu->popup(global);
    return menu;
}

} // namespace ChecklistMenu
