#pragma once
// The facilities of this Linux session, one maker each. Our own windows are on X11 whenever Qt's
// platform is xcb, XWayland's included; what reaches other apps (their keys, the screen, keys
// sent to them) is chosen by the session (session_type.h): an X11 session's X server sees
// every app, XWayland under a Wayland compositor sees only X clients, so there those answer
// through the desktop's portals or "not available" and say so once.
#include "platform/facilities.h"
#include "platform/linux/session_type.h"

namespace platform::lnx {

class AtspiBus;

// Whether the Qt platform is X11, so the X server may be asked about our own windows.
bool onX11();
// Whether the session is a Wayland one (its X server, if any, is XWayland's and shows only X
// clients), whatever Qt's platform.
bool waylandSession();
// Whether the X server is the session's own, so it sees and reaches every app.
bool x11Session();

std::shared_ptr<Workspace> makeWorkspace();
// The running apps as the X server and /proc know them, without the compositor's word.
std::shared_ptr<Workspace> makeOwnWorkspace();
std::shared_ptr<Accessibility> makeAccessibility();
std::shared_ptr<WindowList> makeWindowList();
// Other apps, their controls and windows as a session of this kind has them: on a Wayland
// session placed where KDE's compositor tells (kwin_frames.h), on the bus at `busAddress`
// (empty: the session bus), or on sway where its layout tree at `swaySocket` tells.
std::shared_ptr<Workspace> makeWorkspace(const SessionType& session, const QString& busAddress = {},
                                         const QString& swaySocket = {});
std::shared_ptr<Accessibility> makeAccessibility(const SessionType& session, std::shared_ptr<AtspiBus> bus,
                                                 const QString& busAddress = {}, const QString& swaySocket = {});
std::shared_ptr<WindowList> makeWindowList(const SessionType& session, const QString& busAddress = {});
std::shared_ptr<OwnWindows> makeOwnWindows();
std::shared_ptr<Screens> makeScreens();
std::shared_ptr<Pasteboards> makePasteboards();
std::shared_ptr<Keys> makeKeys();
std::shared_ptr<Monitors> makeMonitors();
std::shared_ptr<Hotkeys> makeHotkeys();
std::shared_ptr<Capture> makeCapture();
// What reaches other apps, as a session of this kind has it; the hotkeys' portal on the bus at
// `busAddress` (empty: the session bus).
std::shared_ptr<Keys> makeKeys(const SessionType& session);
std::shared_ptr<Monitors> makeMonitors(const SessionType& session);
std::shared_ptr<Hotkeys> makeHotkeys(const SessionType& session, const QString& busAddress = {});
std::shared_ptr<Capture> makeCapture(const SessionType& session);
std::shared_ptr<Power> makePower();
std::shared_ptr<Geo> makeGeo();
std::shared_ptr<Calendar> makeCalendar();
std::shared_ptr<Scripts> makeScripts();
std::shared_ptr<RecordStore> makeRecords();
std::shared_ptr<Opener> makeOpener();
std::shared_ptr<Sounds> makeSounds();
std::shared_ptr<OsInfo> makeOsInfo();
std::shared_ptr<NetInfo> makeNetInfo();

// Every facility, made now.
DesktopServices session();

} // namespace platform::lnx
