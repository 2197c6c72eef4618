#pragma once
// The window list from the X server: the window manager's stacking list of client windows
// (else the root's children in stacking order), viewable ones only, front to back, with
// override-redirect windows on top. Layers: 1000 override-redirect, 25 docks and
// notifications, 3 "above", 0 the rest. Any thread may ask.
#include "platform/windows.h"

namespace platform::lnx {

class X11Connection;

class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(X11Connection& x) : x_(x) {}
    QList<WindowInfo> onScreenWindows(bool excludeDesktop) const override;

private:
    X11Connection& x_;
};

} // namespace platform::lnx
