#include "platform/linux/linux_session.h"

#include "platform/linux/accessible_workspace.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_apps.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/clipboard_pasteboard.h"
#include "platform/linux/headless_workspace.h"
#include "platform/linux/kwin/kwin_accessibility.h"
#include "platform/linux/kwin/kwin_frames.h"
#include "platform/linux/kwin/kwin_window_list.h"
#include "platform/linux/kwin/kwin_workspace.h"
#include "platform/linux/linux_net_info.h"
#include "platform/linux/linux_opener.h"
#include "platform/linux/linux_os_info.h"
#include "platform/linux/linux_sounds.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/portals/portal_hotkeys.h"
#include "platform/linux/portals/portal_keys.h"
#include "platform/linux/portals/portal_screenshot.h"
#include "platform/linux/proc_workspace.h"
#include "platform/linux/screen_capture.h"
#include "platform/linux/session_type.h"
#include "platform/linux/sway/sway_tree.h"
#include "platform/linux/unavailable.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_own_windows.h"
#include "platform/linux/x11/x11_window_list.h"
#include "platform/linux/x11/x11_workspace.h"
#include "platform/linux/x11/xinput_monitors.h"
#include "platform/linux/x11/xtest_keys.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace platform::lnx {

namespace {
const QString noX = QStringLiteral("without X11");
const QString onWayland = QStringLiteral("on Wayland, which gives no app the keys of another");
// Whether XWayland's keyboard is with another app's X window. While a Wayland client is active
// the compositor gives the X focus to a window of its own (kwin_wayland's, weston's): keys sent
// there reach no app.
bool xClientHasKeyboard(X11Connection& x)
{
    const qint64 pid = x.pidOf(x.inputFocus());
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    const QList<quint32> wm = x.windows(x.root(), "_NET_SUPPORTING_WM_CHECK");
    return wm.isEmpty() || x.pidOf(wm.first()) != pid;
}
} // namespace

bool onX11()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
           && QGuiApplication::platformName() == QLatin1String("xcb");
}

bool waylandSession() { return SessionType::current().wayland; }
bool x11Session() { return onX11() && !waylandSession(); }

std::shared_ptr<Workspace> makeWorkspace()
{
    return makeWorkspace(SessionType::current(), {}, qEnvironmentVariable("SWAYSOCK"));
}
std::shared_ptr<Workspace> makeWorkspace(const SessionType& session, const QString& busAddress,
                                         const QString& swaySocket)
{
    std::shared_ptr<Workspace> own = makeOwnWorkspace();
    // XWayland knows no front app while a Wayland client is in front; KWin does.
    if (session.wayland && session.isKde())
        return std::make_shared<KwinWorkspace>(own, KwinFrames::shared(busAddress));
    // Elsewhere the accessibility bus knows the apps and marks the window in front.
    if (session.wayland) {
        auto bus = std::make_shared<AtspiBus>(busAddress);
        std::function<bool(qint64)> ownsXWindow;
        if (auto* x = dynamic_cast<X11Workspace*>(own.get()))
            ownsXWindow = [x](qint64 pid) { return x->ownsWindow(pid); };
        std::function<std::optional<qint64>()> focused;
        if (session.tiles() && !swaySocket.isEmpty())
            focused = [tree = std::make_shared<SwayTree>(swaySocket)] { return tree->focusedPid(); };
        return std::make_shared<AccessibleWorkspace>(own, std::make_shared<AtspiApps>(bus),
                                                     std::make_shared<AtspiAccessibility>(bus), ownsXWindow, focused);
    }
    return own;
}

std::shared_ptr<Workspace> makeOwnWorkspace()
{
    if (X11Connection* x = X11Connection::shared()) {
        // The X server tells of every window that comes, goes or takes the focus, and the table
        // is read again then; between those it is read when asked after a quiet, or every few
        // minutes, so an idle session does not walk /proc.
        auto table = std::make_unique<ProcWorkspace>(QStringLiteral("/proc"), 300'000);
        table->scanWhenAsked(2000);
        return std::make_shared<X11Workspace>(*x, std::move(table));
    }
    return std::make_shared<HeadlessWorkspace>();
}

std::shared_ptr<Accessibility> makeAccessibility()
{
    return makeAccessibility(SessionType::current(), std::make_shared<AtspiBus>(), {},
                             qEnvironmentVariable("SWAYSOCK"));
}
std::shared_ptr<Accessibility> makeAccessibility(const SessionType& session, std::shared_ptr<AtspiBus> bus,
                                                 const QString& busAddress, const QString& swaySocket)
{
    auto atspi = std::make_shared<AtspiAccessibility>(std::move(bus));
    if (!session.wayland)
        return atspi;
    // A Wayland client's positions count from its own window: on KDE's desktop KWin says where
    // that window is, on sway its layout tree; elsewhere only X clients are placed.
    if (!session.isKde() && session.tiles() && !swaySocket.isEmpty()) {
        auto tree = std::make_shared<SwayTree>(swaySocket);
        return std::make_shared<KwinAccessibility>(
            atspi, KwinAccessibility::CompositorWindows{[tree](qint64 pid) { return tree->waylandWindowsOf(pid); }});
    }
    return std::make_shared<KwinAccessibility>(atspi, session.isKde() ? KwinFrames::shared(busAddress) : nullptr);
}

std::shared_ptr<WindowList> makeWindowList() { return makeWindowList(SessionType::current()); }
std::shared_ptr<WindowList> makeWindowList(const SessionType& session, const QString& busAddress)
{
    std::shared_ptr<WindowList> x11;
    if (X11Connection* x = X11Connection::shared())
        x11 = std::make_shared<X11WindowList>(*x);
    else
        x11 = std::make_shared<NoWindowList>(noX);
    if (session.wayland && session.isKde())
        return std::make_shared<KwinWindowList>(KwinFrames::shared(busAddress), x11);
    return x11;
}

std::shared_ptr<OwnWindows> makeOwnWindows()
{
    if (X11Connection* x = X11Connection::shared())
        return std::make_shared<X11OwnWindows>(*x, SessionType::current().wayland, SessionType::current().tiles());
    return std::make_shared<OwnWindows>();
}
std::shared_ptr<Screens> makeScreens() { return std::make_shared<QtScreens>(); }

std::shared_ptr<Pasteboards> makePasteboards()
{
    auto general = std::make_shared<ClipboardPasteboard>(onX11());
    // XWayland's bridge takes our X clipboard over only while one of our windows has the focus:
    // a paste into the Wayland app in front needs the Wayland selection set itself.
    QString why;
    if (waylandSession() && onX11() && !general->shareWithWayland({}, &why))
        qInfo("platform: the clipboard reaches Wayland apps only while one of our windows has the focus (%s)",
              qPrintable(why));
    return std::make_shared<Pasteboards>(general);
}

// XTest under XWayland would type only into X clients, never into the Wayland app in front.
std::shared_ptr<Keys> makeKeys() { return makeKeys(SessionType::current()); }
std::shared_ptr<Keys> makeKeys(const SessionType& session)
{
    if (session.wayland) {
        auto keys = std::make_shared<PortalKeys>(QDBusConnection::sessionBus(),
                                                 Folders::fromEnvironment().stateRoot
                                                     + QStringLiteral("/zephle/remote-desktop-restore-token"));
        if (X11Connection* x = X11Connection::shared())
            keys->setXKeys(std::make_shared<XTestKeys>(*x), [x] { return xClientHasKeyboard(*x); });
        return keys;
    }
    if (X11Connection* x = X11Connection::shared())
        return std::make_shared<XTestKeys>(*x);
    return std::make_shared<NoKeys>(noX);
}

std::shared_ptr<Monitors> makeMonitors() { return makeMonitors(SessionType::current()); }
std::shared_ptr<Monitors> makeMonitors(const SessionType& session)
{
    if (session.wayland)
        return std::make_shared<NoGlobalMonitors>(onWayland);
    if (X11Connection* x = X11Connection::shared())
        return std::make_shared<XInputMonitors>(*x);
    return std::make_shared<NoGlobalMonitors>(noX);
}

std::shared_ptr<Hotkeys> makeHotkeys() { return makeHotkeys(SessionType::current()); }
std::shared_ptr<Hotkeys> makeHotkeys(const SessionType& session, const QString& busAddress)
{
    if (session.wayland)
        return std::make_shared<PortalHotkeys>(busAddress);
    return std::make_shared<NoHotkeys>(onX11() ? QStringLiteral("an X11 session: the app watches the keys itself")
                                               : QStringLiteral("no desktop session"));
}

std::shared_ptr<Capture> makeCapture() { return makeCapture(SessionType::current()); }
std::shared_ptr<Capture> makeCapture(const SessionType& session)
{
    // Under XWayland the X server shows only X clients: the desktop's portal takes the picture.
    if (session.wayland)
        return std::make_shared<ScreenCapture>(ScreenCapture::Shooter(
            [](ScreenCapture::Shot done) { PortalScreenshot::take(QDBusConnection::sessionBus(), std::move(done)); }));
    return std::make_shared<ScreenCapture>();
}
std::shared_ptr<Power> makePower() { return std::make_shared<LogindPower>(); }
std::shared_ptr<Geo> makeGeo() { return std::make_shared<NoGeo>(); }
std::shared_ptr<Calendar> makeCalendar() { return std::make_shared<NoCalendar>(); }
std::shared_ptr<Scripts> makeScripts() { return std::make_shared<LinuxScripts>(); }
std::shared_ptr<RecordStore> makeRecords() { return std::make_shared<NoRecordStore>(); }
std::shared_ptr<Opener> makeOpener() { return std::make_shared<LinuxOpener>(); }
std::shared_ptr<Sounds> makeSounds()
{
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::make_shared<LinuxSounds>();
    return std::make_shared<LinuxSounds>([x] {
        xcb_bell(x->xcb(), 0);
        x->flush();
    });
}
std::shared_ptr<OsInfo> makeOsInfo() { return std::make_shared<LinuxOsInfo>(); }
std::shared_ptr<NetInfo> makeNetInfo() { return std::make_shared<LinuxNetInfo>(); }

DesktopServices session()
{
    // The rest is made when first asked for, so a process that never posts a key never opens
    // a second connection to the X server.
    DesktopServices s;
    s.workspace = makeWorkspace();
    return s;
}

} // namespace platform::lnx
