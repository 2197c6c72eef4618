#pragma once
// The menu-bar menu and the main menu as trees of rows. Every build reads the feature gate,
// the edition, the names and the services afresh; nothing is remembered between builds, so a
// switch turned in the settings shows the next time a menu opens.
#include "base/shell/menu_item.h"
#include "base/shell/menu_services.h"

#include <QList>
#include <QString>

namespace MenuModel {

// How an agent is offered: its mission's title, else the persona's name for the "chat"
// agent, else its folder name capitalised word by word.
QString agentLabel(const MenuAgent& agent, const QString& personaName);
// Each word's first letter upper case, its other letters lower case; words are runs of
// letters and digits, everything else is kept as it is.
QString capitalized(const QString& text);

// The entry points of the tools: highlight (when `highlight`), guide, enhance, take to chat.
QList<MenuItem> magicItems(const MenuContext& ctx, bool highlight);
// History, Usage, Claude Commands and one row per agent.
QList<MenuItem> windowItems(const MenuContext& ctx);
// The Dock overlay's floating icon and, while the icon is off, the dock itself.
QList<MenuItem> iconItems(const MenuContext& ctx);

// The menu-bar menu, top to bottom, separators tidied.
QList<MenuItem> menuContent(const MenuContext& ctx);

// The main menu: one submenu row per top-level menu, in the menu bar's order.
QList<MenuItem> mainMenu(const MenuContext& ctx);
// The top-level menus one by one (each a submenu row), for views that rebuild one menu when
// it opens.
MenuItem applicationMenu(const MenuContext& ctx);
MenuItem editMenu(const MenuContext& ctx);
std::optional<MenuItem> highlightMenu(const MenuContext& ctx);
std::optional<MenuItem> snippetsMenu(const MenuContext& ctx);
std::optional<MenuItem> magicMenu(const MenuContext& ctx);
MenuItem windowMenu(const MenuContext& ctx);
MenuItem helpMenu(const MenuContext& ctx);

} // namespace MenuModel
