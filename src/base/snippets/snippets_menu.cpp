#include "base/snippets/snippets_menu.h"

#include "base/foundation/plain_order.h"
#include "base/snippets/snippet_menu_title.h"

namespace SnippetsMenu {

QString rowId(const QString& name) { return QStringLiteral("snippet:") + name; }

QList<MenuItem> rows(const LensStore& store, const Actions& actions)
{
    QStringList names = store.active().keys();
    foundation::plainSort(names);
    QList<MenuItem> out;
    out.reserve(names.size() + 2);
    for (const QString& name : names) {
        // Texts from the user's files are made fit for one row each, so a tab typed into a
        // summary cannot move the trigger column.
        const QString title = SnippetMenuTitle::title(MenuText::row(name), MenuText::row(store.summary(name)),
                                                      MenuText::row(store.abbreviation(name)));
        out.append(MenuItem::button(rowId(name), title, [store, name, paste = actions.paste] {
            // A snippet gone since the menu opened pastes nothing.
            if (const std::optional<QString> text = store.expansion(name); text && paste)
                paste(*text);
        }));
    }
    out.append(MenuItem::separator());
    out.append(MenuItem::button(editId, editTitle, actions.edit));
    return out;
}

} // namespace SnippetsMenu
