#pragma once
// The red pin of pinned history rows, in a frame 12 points wide that an unpinned row keeps
// free too, so pinned and unpinned rows line up.
class QPainter;
class QRect;
class QWidget;

namespace PinMark {

inline constexpr int width = 12;
// Draws the pin at the top of `frame` (12 points wide) when `on`; nothing otherwise.
void paint(QPainter& painter, const QRect& frame, bool on, const QWidget* widget);

} // namespace PinMark
