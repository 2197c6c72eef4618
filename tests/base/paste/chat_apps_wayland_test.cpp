// The running apps and the one in front on GNOME's and sway's real Wayland desktops, where the
// compositor tells no app of the others' windows: a Wayland-native chat app started from a
// terminal is running by the id its program's desktop file gives it, a windowless process with
// that id is not it, and the app in front is the one whose window is active. CTest's
// wayland_apps runs these.
#include "base/paste/chat_apps.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/session_type.h"
#include "support/kwin_windows.h"
#include "support/wayland_session.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using platform::RunningApp;
using platform::lnx::SessionType;

class GnomeApps : public waylandtest::GnomeTest {};
class GnomeDeskApps : public waylandtest::GnomeDeskTest {};
class SwayApps : public waylandtest::SwayTest {};

// A Wayland-native chat app as from a terminal: its desktop id, its name, and how it starts.
// `marksActive`: whether the keyboard in its window has it marked active on the bus (headless
// Chromium on Wayland was not, in the runs here on sway and on GNOME at the desk).
struct ChatApp {
    QString id, name, program;
    std::function<QProcess*(waylandtest::Session&, const QTemporaryDir&)> start;
    bool marksActive = true;
};
const ChatApp mousepad{QStringLiteral("org.xfce.mousepad"), QStringLiteral("Mousepad"), QStringLiteral("mousepad"),
                       waylandtest::startMousepad};
const ChatApp chromium{QStringLiteral("chromium"), QStringLiteral("Chromium Web Browser"), QStringLiteral("chromium"),
                       kwintest::startChromium, false};

std::shared_ptr<platform::Workspace> workspaceOf(waylandtest::Session& s)
{
    const SessionType session{true, true, QLatin1String(waylandtest::desktopOf(s.kind()))};
    return platform::lnx::makeWorkspace(session, s.busAddress());
}

// What the accessibility bus says of each of a process's windows, for a failure's message.
QString activeWindows(waylandtest::Session& s, qint64 pid)
{
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    QStringList out;
    const platform::AxResult ws = ax.attribute(ax.application(pid), QStringLiteral("AXWindows"));
    if (const auto* list = ws.get<QList<platform::AxElement>>())
        for (const platform::AxElement& w : *list) {
            const platform::AxResult main = ax.attribute(w, QStringLiteral("AXMain"));
            out << ax.attribute(w, QStringLiteral("AXTitle")).string() + u'='
                       + (main.get<bool>() ? (*main.get<bool>() ? u'1' : u'0') : u'?');
        }
    else
        out << QStringLiteral("error %1").arg(ws.error);
    const platform::AxResult front = ax.attribute(ax.systemWide(), QStringLiteral("AXFocusedApplication"));
    const platform::AxElement* app = front.get<platform::AxElement>();
    return out.join(u',') + QStringLiteral("; the bus's active app: %1").arg(app ? app->pid : front.error);
}

// The app started as from a terminal (no launcher's desktop id in its environment), after a
// process that carries its id and shows nothing, as Chromium's crash handler carries Chromium's:
// the chat app named by that id is the app, by its program's desktop file (mousepad) or by the
// one that claims its accessible name (Chromium, whose program is not its desktop file's).
// `atTheDesk`: GNOME past its overview with a keyboard, where the window in front is marked.
void aTerminalStartedAppIsTheChatApp(waylandtest::Session& s, const ChatApp& c, bool atTheDesk = false)
{
    QProcessEnvironment decoyEnv;
    decoyEnv.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/" + c.id + ".desktop");
    const qint64 decoy
        = s.run(QStringLiteral("decoy"), QStringLiteral("/usr/bin/sleep"), {QStringLiteral("600")}, decoyEnv)
              .processId();
    ASSERT_GT(decoy, 0);
    QTemporaryDir home;
    QProcess* p = c.start(s, home);
    if (!p)
        GTEST_SKIP() << qPrintable(c.program) << " is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();
    ASSERT_LT(decoy, pid);
    const std::shared_ptr<platform::Workspace> ws = workspaceOf(s);

    std::optional<RunningApp> chat;
    EXPECT_TRUE(x11test::waitFor(
        [&] {
            chat = ChatApps::running(*ws, {c.id});
            return chat && chat->pid == pid;
        },
        x11test::startMs))
        << "the chat app was " << (chat ? chat->pid : 0) << " (" << qPrintable(c.program) << " " << pid
        << ", the windowless one " << decoy << ")";
    EXPECT_EQ(ws->showsWindow(decoy), std::optional(false));
    EXPECT_EQ(ws->showsWindow(pid), std::optional(true));
    if (const std::optional<RunningApp> a = ws->app(pid)) {
        EXPECT_EQ(a->bundleId, std::optional(c.id));
        EXPECT_EQ(a->localizedName, std::optional(c.name));
    } else {
        ADD_FAILURE() << qPrintable(c.program) << " is not among the running apps";
    }

    // Sway gives a new window the keyboard: mousepad is in front. So does GNOME at a person's
    // desk. In its overview, where the tests' shell starts, the shell holds the keys and no
    // window is marked active: there the desktop cannot tell which app is in front, and none is
    // made up.
    std::optional<RunningApp> front;
    if ((s.kind() == waylandtest::Compositor::sway || atTheDesk) && c.marksActive) {
        EXPECT_TRUE(x11test::waitFor(
            [&] {
                front = ws->frontmost();
                return front && front->pid == pid;
            },
            x11test::startMs))
            << "in front: " << (front ? front->pid : 0)
            << "; its windows active: " << qPrintable(activeWindows(s, pid));
    } else {
        // Where nothing is marked active, nothing else is taken for the app in front either.
        front = ws->frontmost();
        EXPECT_TRUE(!front || (c.marksActive ? false : front->pid == pid))
            << "in front: " << front->pid << "; " << qPrintable(activeWindows(s, pid));
    }
    s.end(c.program);
    s.end(QStringLiteral("decoy"));
    // With it gone no app is marked in front, and none is made up.
    EXPECT_TRUE(x11test::waitFor([&] { return !ws->frontmost() || ws->frontmost()->pid != pid; }, x11test::startMs));
    EXPECT_FALSE(ChatApps::running(*ws, {c.id}).has_value());
}

// On the GUI thread a read of the app in front waits for the bus in a local event loop, where
// what that loop serves asks again (a focus change sets the dock's level, which asks): the second
// read must not wait for the first. It did, on its lock, and the whole app stood still for good,
// deaf to its socket too (seen on GNOME with the prerequisite alert clicked).
TEST_F(GnomeApps, AReadOfTheAppInFrontAskedAgainWhileItWaitsForTheBusAnswersBoth)
{
    QTemporaryDir home;
    QProcess* p = waylandtest::startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, p->processId()));
    std::shared_ptr<platform::Workspace> ws;

    // A stuck read cannot be ended from this thread: a watch of its own ends the run with why.
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return over; })) {
            std::fprintf(stderr, "frontmost() asked again while it waited for the bus never returned\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    int again = 0;
    bool inside = false;
    QTimer ask;
    ask.setInterval(0);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (inside || !ws)
            return;
        inside = true;
        ws->frontmost();
        ++again;
        inside = false;
    });
    ask.start();
    for (int i = 0; i < 5; ++i) {
        ws = workspaceOf(*session); // no reading kept yet: the first question asks the bus
        ws->frontmost();
        x11test::waitFor([&] { return again > i; }, 5000);
    }
    ask.stop();
    {
        std::lock_guard<std::mutex> l(m);
        over = true;
    }
    cv.notify_one();
    watch.join();
    EXPECT_GE(again, 5);
    session->end(QStringLiteral("mousepad"));
}

// GNOME's settings daemons are GTK programs on the accessibility bus with no window: no app a
// person works in, nor one that shows a window (the guide offered gsd-media-keys beside mousepad).
TEST_F(GnomeApps, AWindowlessDaemonOnTheAccessibilityBusIsNoApp)
{
    QProcess* daemon = waylandtest::startMediaKeys(*session);
    if (!daemon)
        GTEST_SKIP() << "gsd-media-keys did not show on the accessibility bus (scripts/setup installs "
                        "gnome-settings-daemon)";
    const qint64 pid = daemon->processId();
    const std::shared_ptr<platform::Workspace> ws = workspaceOf(*session);
    // The process table lists it as it lists every process of ours, but names it no app.
    for (const RunningApp& a : ws->runningApps())
        EXPECT_FALSE(a.pid == pid && a.bundleId) << "the daemon is the app " << qPrintable(a.bundleId.value_or(""));
    EXPECT_FALSE(ws->app(pid) && ws->app(pid)->bundleId) << qPrintable(ws->app(pid)->bundleId.value_or(""));
    EXPECT_EQ(ws->showsWindow(pid), std::optional(false));
    session->end(QStringLiteral("media-keys"));
}

TEST_F(GnomeApps, ATerminalStartedMousepadIsTheChatApp) { aTerminalStartedAppIsTheChatApp(*session, mousepad); }
TEST_F(SwayApps, ATerminalStartedMousepadIsTheChatApp) { aTerminalStartedAppIsTheChatApp(*session, mousepad); }
TEST_F(GnomeApps, ATerminalStartedChromiumIsTheChatApp) { aTerminalStartedAppIsTheChatApp(*session, chromium); }
TEST_F(GnomeDeskApps, ATerminalStartedMousepadIsTheChatAppAndInFront)
{
    aTerminalStartedAppIsTheChatApp(*session, mousepad, true);
}
TEST_F(GnomeDeskApps, ATerminalStartedChromiumIsTheChatApp)
{
    aTerminalStartedAppIsTheChatApp(*session, chromium, true);
}
TEST_F(SwayApps, ATerminalStartedChromiumIsTheChatApp) { aTerminalStartedAppIsTheChatApp(*session, chromium); }

} // namespace
