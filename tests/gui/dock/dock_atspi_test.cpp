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
#include "support/debian_apps.h"
#include "support/x11_app.h"

#include <QProcess>

#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
class DockAtspi : public atspitest::Test {};

// The dock open and pinned beside the chat app of this desktop-file id, with its panels.
struct PinnedDock {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    QStringList log;
    Overlay overlay;
    gui::DockSources sources;

    PinnedDock(platform::Desktop& desktop, const QString& id) : overlay(deps(desktop, id), false)
    {
        sources.defaults = &defaults;
        sources.featureOn = [](Feature) { return true; };
        gui::OverlayPanels::make(overlay, sources);
        overlay.setVisible(true);
        overlay.setExpanded(true);
        overlay.setPinned(true);
    }
    Overlay::Deps deps(platform::Desktop& desktop, const QString& id)
    {
        ChatApps::claudeAppsSetting.set(defaults, {id});
        Overlay::Deps d;
        d.desktop = &desktop;
        d.defaults = &defaults;
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.log = [this](const QString& line) { log << line; };
        d.featureOn = [](Feature) { return true; };
        d.edition = Flavor::hobbet;
        return d;
    }
};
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

    PinnedDock dock(*desktop, id);
    Overlay& overlay = dock.overlay;
    QStringList& log = dock.log;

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

// GTK 4 gives its places in its window's frame and marks nothing showing: the pinned dock still
// finds the editor's window where the window manager put it, and sits beside it.
TEST_F(DockAtspi, ThePinnedDockSitsBesideAGtk4Window)
{
    const atspitest::DebianAppKind& kind = atspitest::textEditorApp;
    atspitest::DebianApp app(kind);
    if (!app.problem().isEmpty())
        GTEST_SKIP() << qPrintable(app.problem());
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    services.accessibility = backend();
    auto desktop
        = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                              platform::Folders::fromEnvironment(), services);
    ASSERT_TRUE(x11test::waitFor(
        [&] {
            const std::optional<platform::RunningApp> a = desktop->workspace().app(app.pid());
            return a && a->bundleId == QLatin1String(kind.desktopId)
                   && desktop->accessibility()
                          .attribute(desktop->accessibility().application(app.pid()), QStringLiteral("AXMainWindow"))
                          .ok();
        },
        30000))
        << qPrintable(app.errors());
    // Away from the screen's corner, where a place read in the window's own frame would put it.
    std::optional<x11test::ShownWindow> shown;
    ASSERT_TRUE(x11test::waitFor([&] {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
            if (x->pidOf(w) == app.pid())
                shown = x11test::appWindow(app.pid(), x->title(w));
        return shown.has_value();
    }));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(shown->id),
                                                  QStringLiteral("200"), QStringLiteral("150")});
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    ASSERT_TRUE(x11test::waitFor([&] {
        shown = x11test::appWindow(app.pid(), x->title(shown->id));
        return shown && shown->frame.x() >= 150 && shown->frame.y() >= 100;
    })) << "the editor's window never moved";

    PinnedDock dock(*desktop, QLatin1String(kind.desktopId));
    Overlay& overlay = dock.overlay;
    QStringList& log = dock.log;

    // The window the dock follows is the editor's, where it shows (inside the shadow GTK draws
    // around it), not at the corner of the screen.
    ASSERT_TRUE(x11test::waitFor([&] { return overlay.claudeFrame().has_value(); })) << qPrintable(log.join('\n'));
    const platform::NsRect followed = *overlay.claudeFrame();
    const QRect client = x11test::appWindow(app.pid(), x->title(shown->id))->client;
    EXPECT_LE(std::abs(followed.x - client.x()), 80) << followed.x << " against " << client.x();
    EXPECT_LE(std::abs(followed.width - client.width()), 160) << followed.width << " against " << client.width();
    EXPECT_GE(followed.x, 150);
    // The dock is moved beside it.
    platform::NsRect panel;
    EXPECT_TRUE(x11test::waitFor([&] {
        if (!overlay.panel() || !overlay.panel()->window()->isExposed())
            return false;
        panel = platform::frame(overlay.panel()->window());
        return panel.x >= overlay.claudeFrame()->maxX() - 1;
    })) << panel.x
        << " beside " << overlay.claudeFrame()->maxX() << "\n"
        << qPrintable(log.join('\n'));
    overlay.setPinned(false);
}
