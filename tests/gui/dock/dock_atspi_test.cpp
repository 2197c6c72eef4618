// The Dock overlay pinned beside a real chat app's window, read and narrowed through AT-SPI (Qt
// refuses to size its window over the bus, so the window manager does it): the tests' Qt chat
// app under Xvfb with openbox on a private accessibility bus, named the Claude app by the
// chat-app setting. CTest's dock_atspi runs this; elsewhere it skips.
#include "base/dock/overlay.h"
#include "base/paste/chat_apps.h"
#include "gui/dock/overlay_panels.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/x11_app.h"

#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
class DockAtspi : public atspitest::Test {};
} // namespace

TEST_F(DockAtspi, ThePinnedDockSitsBesideTheChatWindowAndNarrowsIt)
{
    const QString id = QStringLiteral("zephle-test-chat");
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "40,80,1220,560"}, id);
    ASSERT_TRUE(peer.waitFor("ready")) << peer.out.constData();
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    services.accessibility = backend();
    auto desktop
        = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                              platform::Folders::fromEnvironment(), services);
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> app = desktop->workspace().app(peer.pid());
        return app && app->bundleId == id
               && desktop->accessibility()
                      .attribute(desktop->accessibility().application(peer.pid()), QStringLiteral("AXMainWindow"))
                      .ok();
    }));
    // The window manager lists the window once it has framed it, which the bus does not wait for.
    std::optional<x11test::ShownWindow> before;
    x11test::waitFor(
        [&] { return (before = x11test::appWindow(peer.pid(), QStringLiteral("Chat Peer"))).has_value(); });
    ASSERT_TRUE(before);
    // Wide enough to give way (a window is never narrowed below 900 points) and close enough to
    // the screen's right edge to have to.
    ASSERT_EQ(before->client.width(), 1220);

    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    ChatApps::claudeAppsSetting.set(defaults, {id});
    QStringList log;
    Overlay::Deps d;
    d.desktop = desktop.get();
    d.defaults = &defaults;
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.log = [&log](const QString& line) { log << line; };
    d.featureOn = [](Feature) { return true; };
    d.edition = Flavor::hobbet;
    Overlay overlay(d, false);
    gui::DockSources sources;
    sources.defaults = &defaults;
    sources.featureOn = [](Feature) { return true; };
    gui::OverlayPanels::make(overlay, sources);
    overlay.setVisible(true);
    overlay.setExpanded(true);
    overlay.setPinned(true);

    // The window gives way to the dock at its right edge, its corner kept.
    ASSERT_TRUE(x11test::waitFor([&] { return overlay.madeRoom().has_value(); })) << qPrintable(log.join('\n'));
    const double narrowed = overlay.madeRoom()->set.width;
    EXPECT_LT(narrowed, 1220);
    EXPECT_TRUE(x11test::waitFor([&] {
        const std::optional<x11test::ShownWindow> w = x11test::appWindow(peer.pid(), QStringLiteral("Chat Peer"));
        return w && w->client.width() == int(narrowed) && w->client.topLeft() == before->client.topLeft();
    })) << qPrintable(log.join('\n'));
    // The dock follows the window: its panel starts right of the narrowed window.
    ASSERT_TRUE(x11test::waitFor([&] {
        return overlay.claudeFrame() && overlay.claudeFrame()->width == narrowed && overlay.panel()
               && overlay.panel()->window()->isExposed();
    })) << qPrintable(log.join('\n'));
    // The panel is moved beside the window once the overlay has heard of its new frame, and shown
    // there once the window manager has done the move.
    platform::NsRect panel;
    x11test::waitFor([&] {
        panel = platform::frame(overlay.panel()->window());
        return panel.x >= overlay.claudeFrame()->maxX();
    });
    EXPECT_GE(panel.x, overlay.claudeFrame()->maxX()) << qPrintable(log.join('\n'));

    // Unpinned, the window gets its width back.
    overlay.setPinned(false);
    EXPECT_TRUE(x11test::waitFor([&] {
        const std::optional<x11test::ShownWindow> w = x11test::appWindow(peer.pid(), QStringLiteral("Chat Peer"));
        return w && w->client.width() == 1220;
    })) << qPrintable(log.join('\n'));
}
