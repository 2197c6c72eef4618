#pragma once
// The windows made once per process and kept when closed (the history, Claude commands,
// welcome and persona windows): the test that makes a toggle close the window, and the placing
// at creation.
#include <QPointer>
#include <QWidget>

namespace KeptWindow {

// True when `w` is open, key, and the application active: a toggle then closes it.
bool inFront(const QWidget* w);
// Centres `w` on the primary screen's free area.
void centre(QWidget* w);

} // namespace KeptWindow
