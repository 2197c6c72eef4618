#pragma once
// The dock's Snippets tile: its menu of the active snippets (plain name order, each titled
// with its summary and trigger and given its symbol) ending in "Edit snippets…", and the
// "New window with …" entries of the sessions row's Window tile.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class LensStore;

namespace SnippetRow {

struct Item {
    QString name;
    QString title;
    QString symbol;
    bool readable = true; // false: its file cannot be read whole, and the title says so
    bool operator==(const Item&) const = default;
};

// The name, an en space and the summary when there is one, a tab and the trigger.
QString title(const QString& name, const QString& summary, const QString& trigger);
// The symbol of a snippet name; "sparkles" for a name not in the table.
QString symbol(const QString& name);
// The active snippets' entries, read afresh.
QList<Item> items(const LensStore& store);
// The active snippets' names in plain order.
QStringList names(const LensStore& store);
// "New window with <name>".
QString newWindowTitle(const QString& name);

inline const QString editTitle = QStringLiteral("Edit snippets\u2026");
inline const QString tooltip = QStringLiteral("Paste a snippet into Claude");

} // namespace SnippetRow
