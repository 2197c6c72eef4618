#pragma once
// Our windows' levels on X11. A panel (a tool window) at ≥ 3 floats above other apps
// (_NET_WM_STATE_ABOVE) and at ≥ 1000 leaves the window manager's hands (override-redirect).
// Our ordinary titled windows stay in the normal layer whatever level they are given, so they
// never cover the app the user works in; the level is still kept for level(). A titled window
// that floats by itself (setFloatingWindow: the Enhance window) is shown at its level. Ordering a
// window front raises that window alone, and then those of ours the window manager does not
// keep above it (override-redirect panels, open menus). A titled window the user asked for while
// one that floats by itself shows (Settings handed over while Enhance is open) floats over it
// until it loses the keyboard. "All spaces" is _NET_WM_DESKTOP 0xFFFFFFFF.
// Under a Wayland compositor (XWayland) a panel that never takes the keyboard leaves the
// compositor's hands as well: KWin hides tool windows with their app whenever another app is
// active, and tiling compositors tile or centre them; unmanaged, they stay where we put them.
#include "platform/windows.h"

namespace platform::lnx {

class X11Connection;

class X11OwnWindows final : public OwnWindows {
public:
    X11OwnWindows(X11Connection& x, bool underWayland, bool tiling = false)
        : x_(x), underWayland_(underWayland), tiling_(tiling)
    {
    }
    bool tilesWindows() const override { return tiling_; }
    void setLevel(QWindow* window, int level) override;
    void setNonActivating(QWindow* window, bool keyCapable) override;
    int shownLevel(const QWindow* window) const override { return shownLevel(window, level(window)); }
    void orderFrontRegardless(QWindow* window) override;
    void orderFrontAsked(QWindow* window) override;
    void setAllSpaces(QWindow* window, bool all) override;
    // A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
    bool composited() const override;
    // Not under a Wayland compositor: XWayland keeps an X window's input shape among its X
    // windows, but KWin picks the surface under the pointer by the window's whole rectangle.
    bool clicksPassThrough() const override { return !underWayland_; }
    // The X server's input focus is the window (a window manager focuses the client window).
    bool hasKeyboard(const QWindow* window) const override;

private:
    // The level the window system shows the window at.
    int shownLevel(const QWindow* window, int level) const;
    // Raises `window`, then ours outside the window manager's layers that belong above it.
    void raiseFrom(QWindow* window);
    X11Connection& x_;
    const bool underWayland_;
    const bool tiling_;
};

} // namespace platform::lnx
