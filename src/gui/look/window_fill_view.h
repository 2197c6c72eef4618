#pragma once
// Window fill for real windows: each window gets a stable id the first time it is filled,
// and its saved frame is dropped when it is destroyed, so a later window that happens to
// reuse its address starts unfilled.
#include "base/look/window_fill.h"

class QWindow;

namespace WindowFillView {

// The window's id in the fill table, handed out on first use.
WindowFill::WindowId idOf(QWindow* window);
bool isFilled(QWindow* window);
// Fills the window beside the Dock overlay, or puts it back. The frame moves with a short
// animation unless `animate` is false.
void toggle(QWindow* window, bool animate = true);
// The window whose frame the button and shortcut act on: the application's active window.
QWindow* keyWindow();

} // namespace WindowFillView
