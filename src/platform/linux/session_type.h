#pragma once
// The kind of graphical session the app was started in, read from the variables the display
// manager sets (XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY), not from Qt's platform: on a
// Wayland session our own windows are X clients of XWayland, yet other applications are
// Wayland clients the X server never sees, so the desktop services are chosen by the session.
#include <QProcessEnvironment>
#include <QString>

namespace platform::lnx {

struct SessionType {
    bool wayland = false;  // a Wayland session
    bool xwayland = false; // with an X display (XWayland) for our own windows
    QString desktop;       // XDG_CURRENT_DESKTOP, as "KDE" or "ubuntu:GNOME"

    // XDG_SESSION_TYPE when it says x11 or wayland, else whether WAYLAND_DISPLAY is set.
    static SessionType of(const QProcessEnvironment& env);
    // This process's session, read once.
    static const SessionType& current();

    // The Qt platform our windows need on this session ("xcb" on Wayland with an XWayland that
    // answers, "wayland" where DISPLAY names one that is gone or refuses us), empty where Qt's
    // own choice is right; `said` gets the one line to print at start, if any.
    QByteArray windowPlatform(QString* said) const;
    // The desktop's name as its users know it: "KDE Plasma", "GNOME", else this compositor.
    bool isKde() const;
    bool isGnome() const;
    // A tiling window manager's session (sway, i3), which tiles every ordinary window.
    bool tiles() const;
};

} // namespace platform::lnx
