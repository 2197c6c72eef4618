/*
 * Turns the ask history into menu actions and pops them up under a button. Each action carries its
 * ask's id, and picking one hands that id and the Enhance model to the history.
 */
#include "gui/enhance/enhance_recent_menu.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_recent.h"

#include <QMenu>
#include <QWidget>

namespace EnhanceRecentMenu {

void fill(QMenu& menu)
{
    menu.clear();
    const QList<EnhanceHistory::MenuRow> rows
        = EnhanceHistory::menuRows(EnhanceHistory::Deps{}, EnhanceHistory::WhenStyle::current());
    // The disabled line stands alone: the early return also leaves out Clear Recent.
    if (rows.isEmpty()) {
        menu.addAction(QStringLiteral("No recent asks"))->setEnabled(false);
        return;
    }
    for (const EnhanceHistory::MenuRow& r : rows) {
        // "&" in an ask is a letter, not a menu mnemonic.
        QAction* a
            = menu.addAction(QString(r.title).replace(u'&', QStringLiteral("&&")) + QStringLiteral("  ") + r.when);
        a->setData(r.id);
        // The id is captured by value, as `rows` is gone once fill() returns.
        QObject::connect(a, &QAction::triggered, &menu,
                         [id = r.id] { EnhanceHistory::pick(EnhanceHistory::Deps{}, id, Enhance::model()); });
    }
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Clear Recent")), &QAction::triggered, &menu,
                     [] { EnhanceHistory::clear(); });
}

void show(QWidget* button)
{
    auto* menu = new QMenu(button);
    // popup() returns at once, so the menu lives on the heap and goes when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu);
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

} // namespace EnhanceRecentMenu
