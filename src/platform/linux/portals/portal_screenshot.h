#pragma once
// Pictures of the screen on a Wayland session, where no client may read the screen itself:
// the desktop's Screenshot portal takes the whole desktop without asking the user to choose
// (a desktop may still ask once whether we may) and hands back a file, which is read and
// deleted here.
#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <functional>

namespace platform::lnx {

namespace PortalScreenshot {
// The picture, or a null one with why there is none in Linux words.
using Done = std::function<void(QImage picture, QString why)>;
// An approval dialog the user answers counts in this.
inline constexpr int timeoutMs = 60'000;
// Asks the portal on `bus` (the session bus).
void take(QDBusConnection bus, Done done);
} // namespace PortalScreenshot

} // namespace platform::lnx
