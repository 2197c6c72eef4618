#pragma once
// What the Snippets pane lists: the answer-style picker's label and choices, and one row per
// snippet set with its count.
#include "base/shell/flavor.h"

#include <QList>
#include <QString>
#include <QStringList>

class LensStore;

namespace SnippetsPane {

struct Style {
    QString label;
    QString help;
};
// "Agents talk" where the edition has chat, else "Claude's style".
Style style(Flavor edition);
// The names of the active snippets (sets switched off left out), in plain order.
QStringList choices(const LensStore& store);

struct SetRow {
    QString name; // the set's own name
    QString text; // its shown name, two spaces and its count
    bool operator==(const SetRow&) const = default;
};
QList<SetRow> setRows(const LensStore& store);
// "My lenses" is shown as "My snippets".
QString shownName(const QString& set);

// Where the desktop's accessibility is one switch for every app (Linux): what typing ;name
// needs and the command that turns it on.
inline QString trustNote(const QString& command, const QString& appName)
{
    return QStringLiteral("Typing ;name in Claude needs the desktop's accessibility, one switch for every app. Turn "
                          "it on with \u201C")
           + command + QStringLiteral("\u201D in a terminal, then reopen ") + appName + u'.';
}
// On a Wayland session, in place of the ;name switch.
inline const QString waylandNote
    = QStringLiteral("Typing ;name in Claude needs every key you type there, and Wayland gives no app the keys typed "
                     "in another. Pick a snippet from the Snippets menu instead: it pastes it.");
inline const QString footer
    = QStringLiteral("A snippet pastes exactly its text. {n} in a snippet counts up: img{n} → img1, img2…");

} // namespace SnippetsPane
