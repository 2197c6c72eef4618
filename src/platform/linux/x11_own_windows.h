#pragma once
// Our windows' levels on X11: ≥ 3 keeps them above (_NET_WM_STATE_ABOVE), ≥ 1000 takes them
// out of the window manager's hands (override-redirect), and after every change our windows
// are restacked by ascending level. "All spaces" is _NET_WM_DESKTOP 0xFFFFFFFF.
#include "platform/windows.h"

namespace platform::lnx {

class X11Connection;

class X11OwnWindows final : public OwnWindows {
public:
    explicit X11OwnWindows(X11Connection& x) : x_(x) {}
    void setLevel(QWindow* window, int level) override;
    void orderFrontRegardless(QWindow* window) override;
    void setAllSpaces(QWindow* window, bool all) override;

private:
    void restack();
    X11Connection& x_;
};

} // namespace platform::lnx
