/*
 * Works out from the environment which kind of graphical session this process runs in and which Qt
 * platform its windows should ask for. of() decides from the variables alone and current() keeps
 * that answer for the life of the process. windowPlatform() goes further and connects to the X
 * server, because a DISPLAY that is set does not prove a server that answers. The desktop tests
 * work on the stored desktop name.
 */
#include "platform/linux/session_type.h"

#include <xcb/xcb.h>

namespace platform::lnx {

namespace {
// Whether the X server of `display` takes a connection of ours: Qt aborts the whole app when its
// X platform cannot have one.
bool answers(const QString& display)
{
    // xcb_connect() gives back an object even when the connection fails, so the error has to be
    // asked for separately and the object released in both cases.
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}
} // namespace

SessionType SessionType::of(const QProcessEnvironment& env)
{
    SessionType s;
    const QString type = env.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    if (type == QLatin1String("wayland"))
        s.wayland = true;
    else if (type != QLatin1String("x11"))
        s.wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // DISPLAY counts only on a Wayland session, so xwayland stays false on X11. With type "tty",
    // WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0, both flags become true.
    s.xwayland = s.wayland && !env.value(QStringLiteral("DISPLAY")).isEmpty();
    s.desktop = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return s;
}

const SessionType& SessionType::current()
{
    static const SessionType s = of(QProcessEnvironment::systemEnvironment());
    return s;
}

// `said` is written only on the two paths that lack a working X display, and may be null.
QByteArray SessionType::windowPlatform(QString* said) const
{
    if (!wayland)
        return {};
    // This process's own display.
    const QString display = qEnvironmentVariable("DISPLAY");
    if (xwayland && answers(display))
        return QByteArrayLiteral("xcb");
    if (xwayland) {
        if (said)
            *said = QStringLiteral("zephle: this Wayland session's XWayland does not answer (DISPLAY=%1), so the dock, "
                                   "the floating icon and the panels cannot keep their places; log in again to have "
                                   "XWayland back, or log in to an X11 session")
                        .arg(display);
        return QByteArrayLiteral("wayland");
    }
    if (said)
        *said = QStringLiteral("zephle: this Wayland session has no XWayland (DISPLAY is not set), so the dock, the "
                               "floating icon and the panels cannot keep their places; install XWayland (Debian: "
                               "xwayland) or log in to an X11 session");
    return {};
}

// Compares whole entries between colons: "ubuntu:GNOME" matches GNOME through its second entry.
bool SessionType::isKde() const { return desktop.split(u':').contains(QLatin1String("KDE"), Qt::CaseInsensitive); }
bool SessionType::isGnome() const { return desktop.split(u':').contains(QLatin1String("GNOME"), Qt::CaseInsensitive); }

bool SessionType::tiles() const
{
    const QStringList names = desktop.split(u':');
    return names.contains(QLatin1String("sway"), Qt::CaseInsensitive)
           || names.contains(QLatin1String("i3"), Qt::CaseInsensitive);
}

} // namespace platform::lnx
