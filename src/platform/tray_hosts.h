#pragma once
// Tells when a system tray may have appeared under X11: a tray (XEmbed) takes the screen's
// _NET_SYSTEM_TRAY_Sn selection and announces it with a MANAGER message to the root window.
#include <QObject>
#include <functional>

namespace platform {

// Calls `appeared` on the GUI thread, while `context` lives, each time a tray announces itself
// on this session's X screen. False where there is no X11 session to tell it.
bool watchX11TrayHosts(QObject* context, std::function<void()> appeared);

} // namespace platform
