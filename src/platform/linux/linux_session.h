#pragma once
// The facilities of this Linux session, one maker each. Facilities that need X11 check the Qt
// platform when they are made: under xcb they talk to the X server, under Wayland or offscreen
// they answer "not granted" or "nothing" and say so once.
#include "platform/facilities.h"

namespace platform::lnx {

// Whether the Qt platform is X11, so the X server may be asked.
bool onX11();
// Whether the session is a Wayland one (its X server, if any, is XWayland's and shows only X
// clients), whatever Qt's platform.
bool waylandSession();

std::shared_ptr<Workspace> makeWorkspace();
std::shared_ptr<Accessibility> makeAccessibility();
std::shared_ptr<WindowList> makeWindowList();
std::shared_ptr<OwnWindows> makeOwnWindows();
std::shared_ptr<Screens> makeScreens();
std::shared_ptr<Pasteboards> makePasteboards();
std::shared_ptr<Keys> makeKeys();
std::shared_ptr<Monitors> makeMonitors();
std::shared_ptr<Capture> makeCapture();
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
