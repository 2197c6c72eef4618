#include "base/snippets/snippets_menu.h"

#include "base/foundation/plain_order.h"
#include "base/snippets/snippet_menu_title.h"

namespace SnippetsMenu {

QString rowId(const QString& name) { return QStringLiteral("snippet:") + name; }

QList<MenuItem> rows(const LensStore& store, const Actions& actions)
{
    const QMap<QString, Lens> active = store.active();
    QStringList names = active.keys();
    foundation::plainSort(names);
    QList<MenuItem> out;
    out.reserve(names.size() + 2);
    for (const QString& name : names) {
        const LensRead file = LensStore::read(active[name]);
        // Texts from the user's files are made fit for one row each, so a tab typed into a
        // summary cannot move the trigger column.
        const QString title = SnippetMenuTitle::title(MenuText::row(name), MenuText::row(file.summaryShown()),
                                                      MenuText::row(store.abbreviation(name)));
        MenuItem row = MenuItem::button(rowId(name), title, [store, name, paste = actions.paste] {
            // A snippet gone since the menu opened pastes nothing.
            if (const std::optional<QString> text = store.expansion(name); text && paste)
                paste(*text);
        });
        // One that cannot be read whole has nothing to paste; its row says why.
        row.enabled = file.whole();
        out.append(std::move(row));
    }
    out.append(MenuItem::separator());
    out.append(MenuItem::button(editId, editTitle, actions.edit));
    return out;
}

} // namespace SnippetsMenu
