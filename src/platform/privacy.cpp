/*
 * Answers permission queries through one provider for the process, a LinuxPrivacy made on first
 * use unless another was installed. Its screen, input and trust answers come from three
 * predicates: X11 present, Wayland session, accessibility on. granted() combines the first two;
 * the screen and trust queries make an exception for Wayland, while input does not. Requests for
 * these three just read the state again, and microphone and speech always report authorized.
 */
#include "platform/privacy.h"

#include "platform/later.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/atspi/atspi_enabled_watch.h"
#include "platform/linux/session_type.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

namespace platform {

namespace {
QMutex installPrivacyLock;
std::shared_ptr<Privacy> installedPrivacy;

} // namespace

QString Privacy::paneURL(PrivacyPane pane)
{
    // The initial value covers a number outside the enumerators, which no case would catch.
    const char* name = "Accessibility";
    switch (pane) {
    case PrivacyPane::accessibility:
        name = "Accessibility";
        break;
    case PrivacyPane::screenCapture:
        name = "ScreenCapture";
        break;
    case PrivacyPane::listenEvent:
        name = "ListenEvent";
        break;
    case PrivacyPane::microphone:
        name = "Microphone";
        break;
    case PrivacyPane::speechRecognition:
        name = "SpeechRecognition";
        break;
    case PrivacyPane::locationServices:
        name = "LocationServices";
        break;
    case PrivacyPane::calendars:
        name = "Calendars";
        break;
    }
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") + QLatin1String(name);
}

Privacy& Privacy::current()
{
    QMutexLocker locker(&installPrivacyLock);
    if (!installedPrivacy)
        installedPrivacy = std::make_shared<LinuxPrivacy>();
    return *installedPrivacy;
}

void Privacy::install(std::shared_ptr<Privacy> privacy)
{
    // Installing null makes the next current() build a fresh LinuxPrivacy.
    QMutexLocker locker(&installPrivacyLock);
    installedPrivacy = std::move(privacy);
}

// Linux

LinuxPrivacy::LinuxPrivacy(std::function<bool()> hasX, std::function<bool()> accessibilityOn,
                           std::function<bool()> wayland)
    : hasX_(hasX ? std::move(hasX) : std::function<bool()>(qtHasX)),
      accessibilityOn_(accessibilityOn ? std::move(accessibilityOn) : std::function<bool()>(sessionAccessibilityOn)),
      wayland_(wayland ? std::move(wayland)
                       : std::function<bool()>([] { return lnx::SessionType::current().wayland; })),
      sessionAccessibility_(!accessibilityOn)
{
}

namespace {
const std::shared_ptr<lnx::AtspiBus>& sessionAtspiBus()
{
    // Built on first use and kept for the process, so the readings and the change watch work on
    // the same bus object.
    static const std::shared_ptr<lnx::AtspiBus> bus = std::make_shared<lnx::AtspiBus>();
    return bus;
}
} // namespace

// An empty reading counts as off, so with this default trusted() then answers false.
bool LinuxPrivacy::sessionAccessibilityOn() { return sessionAtspiBus()->enabledRecently().value_or(false); }

bool LinuxPrivacy::watchChanges(QObject* context, std::function<void()> changed)
{
    if (!sessionAccessibility_)
        return false;
    // One watch of the session for every caller.
    static QPointer<lnx::AtspiEnabledWatch> watch;
    // The application owns the watch and deletes it; the QPointer then reads null instead of
    // dangling.
    if (!watch) {
        QDBusConnection session = sessionAtspiBus()->sessionConnection();
        if (!session.isConnected())
            return true; // no session bus: nothing can switch accessibility on
        watch = new lnx::AtspiEnabledWatch(session, sessionAtspiBus(), QCoreApplication::instance());
    }
    // With context as the receiver, Qt drops the connection when context is destroyed. Each call
    // adds its own connection to the shared watch.
    QObject::connect(watch, &lnx::AtspiEnabledWatch::changed, context, std::move(changed));
    return true;
}

std::optional<QString> LinuxPrivacy::trustCommand() const { return lnx::AtspiBus::switchOnCommand(); }

bool LinuxPrivacy::qtHasX()
{
    // Under a plain QCoreApplication, or with no application, the cast gives null and the platform
    // name is not asked.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
           && QGuiApplication::platformName() == QLatin1String("xcb");
}

bool LinuxPrivacy::granted() const
{
    // XWayland gives a Wayland session an X11 display too, so hasX_() true with wayland true must
    // still answer false.
    const bool wayland = wayland_();
    if (hasX_() && !wayland)
        return true;
    // Queries may be polled, so the message goes out once per object.
    if (!toldMissing_) {
        toldMissing_ = true;
        if (wayland)
            qInfo("platform: input monitoring not available on Wayland (told not granted)");
        else
            qInfo("platform: accessibility, screen capture and input monitoring not available on Linux without X11 "
                  "(told not granted)");
    }
    return false;
}

// On Wayland the first test skips granted() and accessibility alone decides; elsewhere a missing
// X11 display answers false before accessibilityOn_ is asked.
bool LinuxPrivacy::trusted() const
{
    // Other apps' controls come over the accessibility bus, which a Wayland session has too.
    if (!wayland_() && !granted())
        return false;
    const bool on = accessibilityOn_();
    if (!on && !toldOff_)
        qInfo("platform: accessibility of other applications is off in this session (told not trusted; switched "
              "on with: %s)",
              qPrintable(lnx::AtspiBus::switchOnCommand()));
    // Cleared once accessibility reads on, so each later switch to off is told again: off, off,
    // on, off logs twice.
    toldOff_ = !on;
    return on;
}
bool LinuxPrivacy::requestTrust(bool) { return trusted(); }
// On Wayland the desktop's Screenshot portal takes the picture and asks the user itself.
bool LinuxPrivacy::screenAccess() const { return wayland_() || granted(); }
bool LinuxPrivacy::requestScreenAccess() { return screenAccess(); }
bool LinuxPrivacy::inputAccess() const { return granted(); }
bool LinuxPrivacy::requestInputAccess() { return inputAccess(); }
int LinuxPrivacy::microphoneStatus() const { return AuthStatus::authorized; }
int LinuxPrivacy::speechStatus() const { return AuthStatus::authorized; }

void LinuxPrivacy::requestMicrophone(std::function<void(bool)> done)
{
    // An empty callback is dropped here, since calling an empty std::function throws.
    if (done)
        later([done = std::move(done)] { done(true); });
}

void LinuxPrivacy::requestSpeech(std::function<void(int)> done)
{
    if (done)
        later([done = std::move(done)] { done(AuthStatus::authorized); });
}

bool LinuxPrivacy::openPane(const QString& url)
{
    // Only the first address asked for is logged; every call answers false.
    if (!toldPanes_) {
        toldPanes_ = true;
        qInfo("platform: System Settings panes not available on Linux (%s not opened)", qPrintable(url));
    }
    return false;
}

} // namespace platform
