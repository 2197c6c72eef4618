#pragma once
// The Snippets menu: one row per active snippet, which pastes it into the chat app, a
// separator and "Edit snippets…". Built afresh from the library at every opening, so a
// snippet added or deleted on disk shows the next time the menu opens.
#include "base/shell/menu_item.h"
#include "base/snippets/lens_store.h"

#include <QList>
#include <functional>

namespace SnippetsMenu {

struct Actions {
    // The paste route's Paster::pasteIntoClaude.
    std::function<void(const QString& text)> paste;
    // Opens the snippet window over the store.
    std::function<void()> edit;
};

inline const QString editId = QStringLiteral("snippets.edit");
inline const QString editTitle = QStringLiteral("Edit snippets…");
// The id of a snippet's row.
QString rowId(const QString& name);

// The rows by name in plain order (capitals first), each titled with its summary and trigger.
QList<MenuItem> rows(const LensStore& store, const Actions& actions);

} // namespace SnippetsMenu
