#pragma once
// The Recent asks menu under the Enhance window's Recent button: the 20 newest asks with their
// date labels, each reopening its ask into the window, then "Clear Recent"; "No recent asks"
// alone when there are none. Built afresh at every press.
class QMenu;
class QWidget;

namespace EnhanceRecentMenu {

// Fills `menu` from the history of the data home.
void fill(QMenu& menu);
// Pops the menu up 4 points under the button's lower-left corner.
void show(QWidget* button);

} // namespace EnhanceRecentMenu
