#pragma once
// The on-screen window list of every application, and the levels and manners of our own
// windows. Levels are the platform's numbers: a higher level floats above a lower one.
#include "platform/geometry.h"

#include <QList>
#include <QString>
#include <atomic>

class QWindow;

namespace platform {

namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int status = 25;
inline constexpr int screenSaver = 1000;
inline constexpr int aboveScreenSaver = 1001;
} // namespace WindowLevel

struct WindowInfo {
    quint64 number = 0;  // the window system's id
    qint64 ownerPid = 0; // 0 when unknown
    int layer = WindowLevel::normal;
    AxRect bounds;
    QString ownerName;
    QString title;
    bool operator==(const WindowInfo&) const = default;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The visible windows, front to back. `excludeDesktop` leaves out desktop and root windows.
    // Any thread may ask.
    virtual QList<WindowInfo> onScreenWindows(bool excludeDesktop) const = 0;
};

// Our own windows. The base class does what Qt alone can: levels as stay-on-top flags, order
// and visibility, non-activating panels; backends add what the window system offers.
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    virtual void setLevel(QWindow* window, int level);
    virtual int level(const QWindow* window) const;
    // The level the window system shows the window at: its level, except where a backend keeps
    // a titled window in the normal layer whatever its level (X11).
    virtual int shownLevel(const QWindow* window) const { return level(window); }
    // A titled window whose own level is floating, as the Enhance window's: it floats above our
    // other titled windows and the panels under it. A backend that keeps lifted titled windows
    // in the normal layer (X11) shows this one at its level all the same.
    void setFloatingWindow(QWindow* window);
    static bool floatsByItself(const QWindow* window);
    virtual void orderFrontRegardless(QWindow* window);
    // A window the user just asked for (Settings from a menu or a launch flag): ordered front,
    // and where our titled windows otherwise stay under those that float by themselves (X11),
    // shown over them too for as long as it keeps the keyboard.
    virtual void orderFrontAsked(QWindow* window) { orderFrontRegardless(window); }
    virtual void orderOut(QWindow* window);
    // Shown on every virtual desktop.
    virtual void setAllSpaces(QWindow* window, bool all);
    // A panel that does not take the front; `keyCapable` panels may still take the keyboard.
    virtual void setNonActivating(QWindow* window, bool keyCapable);
    virtual quint64 windowNumber(const QWindow* window) const;
    // Whether a compositing manager draws see-through windows over what is under them; without
    // one, the see-through parts of a window show black.
    virtual bool composited() const { return true; }
    // Whether a window that lets every click through (Qt::WindowTransparentForInput) does: KWin on
    // Wayland gives an XWayland window every click inside its rectangle, whatever its input shape.
    virtual bool clicksPassThrough() const { return true; }
    // Whether the window system gives `window` the keyboard now. Qt's own idea comes with the
    // window system's events, later: a person's click elsewhere may already have taken it.
    virtual bool hasKeyboard(const QWindow* window) const;
    // Whether the window manager tiles ordinary windows (sway): our titled windows are then
    // made dialogs, which its rules float at their own size instead of cutting them to a column.
    virtual bool tilesWindows() const { return false; }

protected:
    // Keeps `level` for level() and gives the window the flags of `shownLevel`.
    void keepLevel(QWindow* window, int level, int shownLevel);
};

// Without a window system to ask: no windows.
class NoWindowList final : public WindowList {
public:
    explicit NoWindowList(QString why) : why_(std::move(why)) {}
    QList<WindowInfo> onScreenWindows(bool excludeDesktop) const override;

private:
    QString why_;
    mutable std::atomic_flag told_;
};

} // namespace platform
