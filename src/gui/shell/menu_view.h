#pragma once
// Shows a tree of menu rows as Qt menus and routes the choices back to the rows. The view
// decides nothing: which rows exist, their titles and states come from the model.
#include "base/shell/menu_item.h"

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QTextStream;
class QWidget;

namespace gui {

// The property every action carries with its row's id.
inline constexpr const char* menuIdProperty = "zephleMenuId";
// The title a row was last styled with (the snippet menus' two columns); a row whose title
// changed since is not styled.
inline constexpr const char* styledTitleProperty = "zephleStyledTitle";

// A row's title as QAction text: "&" is doubled so it shows as itself, never as a mnemonic.
QString actionText(const QString& title);
// The title a person reads from QAction text: "&&" is "&", a lone "&" marks a mnemonic.
QString shownText(const QString& actionText);

// Replaces the menu's content by the rows. The old actions and submenus go on the next
// event-loop turn, so a rebuild can run from inside one of their own handlers.
void fillMenu(QMenu* menu, const QList<MenuItem>& rows);
// Detaches every action of the widget and lets it go later.
void clearLater(QWidget* menuOrBar);

// The action with this row id directly in the menu or the bar, or null.
QAction* actionById(const QWidget* menuOrBar, const QString& id);

// Prints a menu bar's tree, one item per line, two blanks of indent per depth: the top-level
// menus at depth 0. Separators print as "---"; check rows start with "[x] " or "[ ] ";
// a key equivalent follows in brackets; hidden and disabled rows say so, and a row drawn in
// the snippet menus' two columns ends with "  [styled]". Returns the number
// of lines printed.
int dumpMenuBar(const QMenuBar* bar, QTextStream& out);
int dumpMenu(const QMenu* menu, QTextStream& out, int depth);

} // namespace gui
