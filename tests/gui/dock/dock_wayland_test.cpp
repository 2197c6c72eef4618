// The dock pinned beside a Wayland-native chat app on KDE's real Wayland desktop
// (support/kwin_windows.h): with the services a KDE Wayland session is given, the dock finds
// the app, takes its window's place from KWin and follows it when KWin moves it. CTest's
// dock_wayland runs this.
#include "base/dock/overlay.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paste_settings.h"
#include "gui/dock/overlay_panels.h"
#include "platform/defaults.h"
#include "support/kwin_windows.h"

#include <gtest/gtest.h>

namespace {

using namespace kwintest;

class KwinDock : public waylandtest::KwinTest {};

TEST_F(KwinDock, TheDockPinsBesideAWaylandChatAppAndFollowsItsWindow)
{
    QTemporaryDir home;
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();

    // The same frames as the desktop's, which the wait below reads.
    const std::shared_ptr<KwinFrames> frames = KwinFrames::shared(session->busAddress());
    const std::shared_ptr<platform::Desktop> desktop = kdeDesktop(*session);

    // Mousepad is the chat app here, by the id the desktop gives it.
    std::optional<platform::RunningApp> app;
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            app = desktop->workspace().app(pid);
            return app && app->bundleId
                   && desktop->accessibility()
                          .attribute(desktop->accessibility().application(pid), QStringLiteral("AXFocusedWindow"))
                          .ok();
        },
        x11test::startMs));
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    paste_settings::claudeApps.set(defaults, QStringList{*app->bundleId});
    Placer placer(*session);
    QString why;
    const AxPoint at{60, 40};
    ASSERT_TRUE(placer.place(pid, at, &why)) << qPrintable(why);
    ASSERT_TRUE(reportsUntil(*frames, [&] {
        const std::optional<KwinWindow> w = windowOf(*frames, pid);
        return w && std::abs(w->frame.x - at.x) < 0.5 && std::abs(w->frame.y - at.y) < 0.5;
    }));

    QStringList log;
    Overlay::Deps d;
    d.desktop = desktop.get();
    d.defaults = &defaults;
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.log = [&](const QString& line) { log << line; };
    d.featureOn = [](Feature f) { return f != Feature::makeRoom; };
    d.edition = Flavor::hobbet;
    Overlay o(d, false);
    gui::DockSources sources;
    sources.defaults = &defaults;
    sources.featureOn = d.featureOn;
    gui::OverlayPanels::make(o, sources);
    o.setPinned(true);
    EXPECT_TRUE(log.contains("dock pinned to Claude")) << qPrintable(log.join('\n'));

    // Pinned: a move of the window moves the dock as far, down the screen (bottom-up points).
    ASSERT_TRUE(x11test::waitFor([&] { return o.panel()->isVisible(); }));
    const platform::NsRect before = o.panel()->frame();
    const AxPoint lower{60, 90};
    ASSERT_TRUE(placer.place(pid, lower, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] { return std::abs(before.y - o.panel()->frame().y - (lower.y - at.y)) < 0.5; }))
        << before.y << " then " << o.panel()->frame().y;
    EXPECT_DOUBLE_EQ(o.panel()->frame().x, before.x);
    EXPECT_FALSE(log.join('\n').contains("gives no place on the screen")) << qPrintable(log.join('\n'));
    session->end(QStringLiteral("mousepad"));
}

// The chat app is its process with a window: another process with the app's desktop id and no
// window (as Chromium's crash handler, which outlives the browser with its id) is not it, even
// when it came first.
TEST_F(KwinDock, TheChatAppIsTheProcessWithAWindow)
{
    const QString id = QStringLiteral("org.xfce.mousepad");
    QProcessEnvironment decoyEnv;
    decoyEnv.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/" + id + ".desktop");
    const qint64 decoy
        = session->run(QStringLiteral("decoy"), QStringLiteral("/usr/bin/sleep"), {QStringLiteral("600")}, decoyEnv)
              .processId();
    ASSERT_GT(decoy, 0);
    QTemporaryDir home;
    QProcess* p = startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    const qint64 pid = p->processId();
    const std::shared_ptr<platform::Desktop> desktop = kdeDesktop(*session);
    platform::Workspace& ws = desktop->workspace();
    const auto pids = [&] {
        QList<qint64> out;
        for (const platform::RunningApp& a : ws.runningApps(id))
            out << a.pid;
        return out;
    };
    ASSERT_TRUE(x11test::waitFor([&] { return pids().contains(decoy) && pids().contains(pid); }, x11test::startMs))
        << "the table holds " << pids().size() << " process(es) for " << qPrintable(id);
    ASSERT_LT(decoy, pid);
    const std::optional<platform::RunningApp> chat = ChatApps::running(ws, {id});
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ(chat->pid, pid) << "the windowless process was taken for the app";
    session->end(QStringLiteral("mousepad"));
    session->end(QStringLiteral("decoy"));
}

} // namespace
