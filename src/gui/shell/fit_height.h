#pragma once
// A fixed-width view that wraps text takes the height its layout needs at that width, and the
// window around it (when it is the content of one) follows.
class QWidget;

namespace gui {

void fitHeight(QWidget* view, int width);

} // namespace gui
