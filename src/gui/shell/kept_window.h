#pragma once
// The windows made once per process and kept when closed (the history, Claude commands,
// welcome and persona windows): the test that makes a toggle close the window, and the placing
// at creation.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace KeptWindow {

// True when `w` is open, key, and the application active: a toggle then closes it.
bool inFront(const QWidget* w);
// Centres `w` on the primary screen's free area.
void centre(QWidget* w);
// The menu row's toggle of a kept window: closes `held` when it is in front; else makes it the
// first time (`make`, then centred), runs `opening` on it and brings it to the front.
void toggle(QPointer<QWidget>& held, const std::function<QWidget*()>& make,
            const std::function<void(QWidget*)>& opening);

} // namespace KeptWindow
