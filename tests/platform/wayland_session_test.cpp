// The tests' Wayland desktops themselves: KDE's compositor, weston, GNOME's shell and sway,
// headless, each with XWayland and the accessibility bus, and all but weston with their desktop's
// portals. CTest's
// wayland_session runs these.
#include "support/wayland_session.h"
#include "platform/linux/atspi/atspi_accessibility.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

using platform::AxElement;
using platform::AxResult;

class KwinSession : public waylandtest::KwinTest {};
class WestonSession : public waylandtest::WestonTest {};
class GnomeSession : public waylandtest::GnomeTest {};
class SwaySession : public waylandtest::SwayTest {};

// An X client of XWayland's display is let in.
void xwaylandTakesAnXClient(const waylandtest::Session& s)
{
    ASSERT_FALSE(s.x11Display().isEmpty());
    xcb_connection_t* c = xcb_connect(s.x11Display().toLocal8Bit().constData(), nullptr);
    const int error = xcb_connection_has_error(c);
    const xcb_setup_t* setup = error ? nullptr : xcb_get_setup(c);
    const int screens = setup ? xcb_setup_roots_length(setup) : 0;
    xcb_disconnect(c);
    EXPECT_EQ(error, 0) << "XWayland at " << qPrintable(s.x11Display()) << " refused an X client";
    EXPECT_GE(screens, 1);
}

// Mousepad as a Wayland client (no X display to fall back on) shows its window on the
// accessibility bus, read through the product's own backend.
void aWaylandAppShowsOnTheAccessibilityBus(waylandtest::Session& s)
{
    QTemporaryDir home;
    QProcess* started = waylandtest::startMousepad(s, home);
    if (!started)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    QProcess& p = *started;
    ASSERT_EQ(p.state(), QProcess::Running) << qPrintable(p.errorString());

    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    const AxElement app = ax.application(p.processId());
    AxElement window;
    const bool shown = x11test::waitFor(
        [&] {
            if (p.state() == QProcess::NotRunning)
                return true;
            const AxResult r = ax.attribute(app, QStringLiteral("AXFocusedWindow"));
            if (const AxElement* e = r.get<AxElement>())
                window = *e;
            return !window.isNull();
        },
        x11test::startMs);
    ASSERT_TRUE(shown && !window.isNull()) << "mousepad's window never showed on the accessibility bus; mousepad said: "
                                           << p.readAllStandardError().right(1500).constData();
    EXPECT_EQ(ax.attribute(window, QStringLiteral("AXRole")).string(), QStringLiteral("AXWindow"));
    EXPECT_TRUE(ax.attribute(window, QStringLiteral("AXTitle")).string().contains(QStringLiteral("notes.txt")));
    s.end(QStringLiteral("mousepad"));
}

TEST_F(KwinSession, XWaylandTakesAnXClient) { xwaylandTakesAnXClient(*session); }
TEST_F(WestonSession, XWaylandTakesAnXClient) { xwaylandTakesAnXClient(*session); }
TEST_F(GnomeSession, XWaylandTakesAnXClient) { xwaylandTakesAnXClient(*session); }
TEST_F(SwaySession, XWaylandTakesAnXClient) { xwaylandTakesAnXClient(*session); }

TEST_F(KwinSession, AWaylandAppShowsOnTheAccessibilityBus) { aWaylandAppShowsOnTheAccessibilityBus(*session); }
TEST_F(WestonSession, AWaylandAppShowsOnTheAccessibilityBus) { aWaylandAppShowsOnTheAccessibilityBus(*session); }
TEST_F(GnomeSession, AWaylandAppShowsOnTheAccessibilityBus) { aWaylandAppShowsOnTheAccessibilityBus(*session); }
TEST_F(SwaySession, AWaylandAppShowsOnTheAccessibilityBus) { aWaylandAppShowsOnTheAccessibilityBus(*session); }

// KDE's desktop offers the portals the app uses on Wayland; weston's session has none.
TEST_F(KwinSession, ThePortalsOfferHotkeysScreenshotsAndRemoteKeys)
{
    for (const char* name : {"GlobalShortcuts", "Screenshot", "RemoteDesktop"})
        EXPECT_TRUE(session->portalOffers(QLatin1String(name))) << name;
}
// GNOME 43 has the screenshot and keyboard portals (its shortcut portal came with 48); the
// wlroots portal has screenshots only.
TEST_F(GnomeSession, ThePortalsOfferScreenshotsAndRemoteKeys)
{
    for (const char* name : {"Screenshot", "RemoteDesktop"})
        EXPECT_TRUE(session->portalOffers(QLatin1String(name))) << name;
    EXPECT_FALSE(session->portalOffers(QStringLiteral("GlobalShortcuts")));
}
TEST_F(SwaySession, ThePortalOffersScreenshotsOnly)
{
    EXPECT_TRUE(session->portalOffers(QStringLiteral("Screenshot")));
    for (const char* name : {"RemoteDesktop", "GlobalShortcuts"})
        EXPECT_FALSE(session->portalOffers(QLatin1String(name))) << name;
}
TEST_F(WestonSession, NoPortalAnswers)
{
    const QDBusMessage r
        = session->bus().call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                             QStringLiteral("/org/freedesktop/portal/desktop"),
                                                             QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                             QStringLiteral("Introspect")),
                              QDBus::Block, 5000);
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

// The processes whose environment names this runtime folder: every one started for a desktop.
QStringList processesOf(const QString& runtimeDir)
{
    const QByteArray mark = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeDir);
    QStringList out;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mark))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        out << pid + u' ' + QString::fromUtf8(comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : "");
    }
    return out;
}

// Ending a desktop ends every process started for it, those its bus started on demand too: the
// notifications' name starts KDE's plasma_waitforname, which outlived the suite.
TEST_F(KwinSession, EndingTheDesktopEndsEveryProcessStartedForIt)
{
    waylandtest::Session own;
    if (const std::optional<QString> why = own.start(waylandtest::Compositor::kwin))
        GTEST_SKIP() << qPrintable(*why);
    const QString runtime = own.runtimeDir();
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << QStringLiteral("org.freedesktop.Notifications") << 0u;
    own.bus().asyncCall(start);
    EXPECT_TRUE(x11test::waitFor(
        [&] { return !processesOf(runtime).filter(QStringLiteral("plasma_waitfor")).isEmpty(); }, 20'000))
        << "the bus started the notifications' service: " << qPrintable(processesOf(runtime).join(u','));
    ASSERT_FALSE(processesOf(runtime).isEmpty());
    own.stop();
    EXPECT_TRUE(x11test::waitFor([&] { return processesOf(runtime).isEmpty(); }, 10'000))
        << "left running: " << qPrintable(processesOf(runtime).join(u','));
}

// GNOME's shell and sway leave nothing behind either: the shell's XWayland and what its buses
// started, sway's XWayland and the programs its config ran.
template <waylandtest::Compositor kind> void endingLeavesNothing()
{
    waylandtest::Session own;
    if (const std::optional<QString> why = own.start(kind))
        GTEST_SKIP() << qPrintable(*why);
    const QString runtime = own.runtimeDir();
    ASSERT_FALSE(processesOf(runtime).isEmpty());
    own.stop();
    EXPECT_TRUE(x11test::waitFor([&] { return processesOf(runtime).isEmpty(); }, 10'000))
        << "left running: " << qPrintable(processesOf(runtime).join(u','));
}
TEST_F(GnomeSession, EndingTheDesktopEndsEveryProcessStartedForIt)
{
    endingLeavesNothing<waylandtest::Compositor::gnome>();
}
TEST_F(SwaySession, EndingTheDesktopEndsEveryProcessStartedForIt)
{
    endingLeavesNothing<waylandtest::Compositor::sway>();
}

} // namespace
