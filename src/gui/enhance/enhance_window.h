#pragma once
// The one Enhance window of the process and its folded pill. The window floats above ordinary
// windows with the window manager's own title bar; Fold (or minimising it) hides it and shows
// the pill, a small capsule with the picture count that never takes the keyboard, can be
// dragged anywhere (kept whole on the screen) and opens the window again with a click. The
// pill's place and the window's are kept across launches ("enhance.pill", "enhance.window").
#include <QByteArray>
#include <QPointF>
#include <functional>

class QWidget;

namespace EnhanceWindow {

// Makes the window the first time, hides the pill, brings the window to the front and warms
// the enhance agent.
void open();
// Hides the window and shows the pill; nothing before the window was ever made.
void fold();
// Whether the window or the pill is on screen (a capture then goes to the enhancer), and
// whether it is the pill.
bool showing();
bool folded();
QWidget* window();
QWidget* pill();
// One step and the end of a pill drag, the mouse in global coordinates; the pill's own mouse
// handling calls them, and so does the pill check.
void dragPill(QPointF mouse);
void endPillDrag(QPointF mouse);

// Takes a capture while the window or the pill shows: attached to the ask, and the window
// brought forward unless folded. False when neither shows.
bool takePicture(const QByteArray& png);

// What opening warms: the enhance agent's ready process (tests put their own in).
void setWarmUp(std::function<void()> warm);

} // namespace EnhanceWindow
