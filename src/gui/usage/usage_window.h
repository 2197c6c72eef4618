#pragma once
// The one usage window of the process, opened from the menus, the dock's menu and "--usage". It,
// its view and both models are made on first use and kept, so closing only hides it and the
// next opening shows the last report at once before it refreshes.
class UsageModel;
class ActivityModel;
class QWidget;

namespace UsageWindow {

// Closes the window when it is open and key in the active application; otherwise opens it or
// brings it forward, takes a limits reading and starts the minute tick.
void toggle();
UsageModel& model();
ActivityModel& activity();
QWidget* window();

} // namespace UsageWindow
