#pragma once
// Puts a window's frame in the middle of the primary screen's visible area, once, where a
// window made for the first time should appear.
class QWidget;

namespace gui {
void centreWindow(QWidget* window);
}
