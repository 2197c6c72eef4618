#pragma once
// The one Claude commands window of the process, opened from the menus and "--commands". It and
// its model are made on first use and kept, so the page, the search and the lists survive
// closing and reopening it.
class CommandsModel;
class QWidget;

namespace CommandsWindow {

// Closes the window when it is open and key in the active application; otherwise opens it or
// brings it forward, after loading the document again and reading the Claude app's menus.
void toggle();
CommandsModel& model();
// The window, or null before the first opening.
QWidget* window();

} // namespace CommandsWindow
