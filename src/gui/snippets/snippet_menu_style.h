#pragma once
// Menus that list snippets show each row as two columns: the name in the text colour with its
// summary dimmed after it, and the trigger dimmed and right-aligned in a column the whole menu
// shares. Rows are declared with plain titles (SnippetMenuTitle); this styling finds every
// menu of the application that holds such titles, whoever built it, and draws them so. A
// menu whose rows are all styled already costs only that test when it opens or changes.
#include "base/snippets/snippet_title_parts.h"

#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QPainter;
class QRectF;

namespace gui {

namespace SnippetMenuStyle {

// The menu's shared right edge of the trigger column, set on a styled menu.
inline constexpr const char* tabStopProperty = "zephleSnippetTabStop";

// From now on, every menu of the application is restyled when an item is added or changed or
// the menu is shown, and only when one of its snippet rows is not styled yet. Once per process.
void start();
// Styles the menu's snippet rows, then those of every submenu in item order.
void style(QMenu* menu);
// Styles one menu's snippet rows (not its submenus).
void styleItems(QMenu* menu);
// Whether a row is drawn in the two columns: its title has a TAB and it was styled with the
// title it has now.
bool styled(const QAction* action);

struct Colors {
    QColor text;
    QColor dim;
};
// One snippet row in `box`: name and summary from its left edge, the trigger ending at
// `tabStop` from it. Texts are as the reader sees them (no mnemonics).
void drawRow(QPainter& painter, const QRectF& box, const SnippetTitleParts& parts, double tabStop, const QFont& font,
             const Colors& colors);

// The Snippets menu of a main menu bar (its item titled "Snippets"), or null.
QMenu* snippetsMenu(const QMenuBar* bar);
// The styled Snippets menu of `bar` drawn in the light and the dark look side by side, as PNG
// at `path`. False, with nothing written, when the bar has no Snippets menu or the file
// cannot be written.
bool render(const QMenuBar* bar, const QString& path);

} // namespace SnippetMenuStyle

} // namespace gui
