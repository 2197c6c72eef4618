#pragma once
// The one history window of the process, "Claude History", opened from the Window menu's
// "History…" and "--history". It and its model are made on first use and kept, so the
// selection, the search and the column widths survive closing and reopening it; every opening
// reloads the sessions through the engine.
class HistoryModel;
class QWidget;

namespace HistoryWindow {

// Closes the window when it is open and key in the active application; otherwise opens it or
// brings it forward, after asking the model to load again. Coming up from hidden, it shows or
// hides the sessions column as "history.sessionsOpen" says.
void toggle();
HistoryModel& model();
// The window, or null before the first opening.
QWidget* window();

} // namespace HistoryWindow
