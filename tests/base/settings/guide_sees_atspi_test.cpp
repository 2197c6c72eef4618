// What the guide sees of a real app: the tests' Qt chat app on a private accessibility bus under
// Xvfb, read through the AT-SPI backend as the settings' live view reads it, with the controls
// counted by the guide's own reader. CTest's guide_sees_atspi runs it; elsewhere it skips.
#include "base/guide/guide_screen.h"
#include "base/settings/guide_sees.h"
#include "platform/desktop.h"
#include "support/atspi_session.h"

namespace {

class GuideSeesAtspi : public atspitest::Test {};

} // namespace

TEST_F(GuideSeesAtspi, TheChatPeersWindowScreenAndControlsAreListed)
{
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    std::shared_ptr<platform::lnx::AtspiAccessibility> ax = backend();
    services.accessibility = ax;
    auto desktop
        = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                              platform::Folders::fromEnvironment(), services);
    atspitest::ChatPeer peer({"--caption", "Chat Peer", "--frame", "80,90,640,480"});
    ASSERT_TRUE(peer.waitFor("ready"));
    const platform::AxElement app = ax->application(peer.pid());
    ASSERT_TRUE(x11test::waitFor([&] { return ax->attribute(app, QStringLiteral("AXFocusedWindow")).ok(); }));

    Guide::GuideScreen::Deps g;
    g.desktop = desktop.get();
    g.log = [](const QString&) {};
    Guide::GuideScreen screen(g);
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    GuideSees::Deps d;
    d.workspace = &desktop->workspace();
    d.accessibility = ax.get();
    d.screens = &desktop->screens();
    d.privacy = &desktop->privacy();
    // This test process has no window of its own: the peer is the app before it, once the
    // workspace's scan of the running apps has come to it.
    ASSERT_TRUE(x11test::waitFor([&] { return desktop->workspace().app(peer.pid()).has_value(); }));
    const std::optional<platform::RunningApp> peerApp = desktop->workspace().app(peer.pid());
    ASSERT_TRUE(peerApp);
    d.lastOther = [peerApp] { return peerApp; };
    d.count = [&screen](QObject* context, qint64 pid, std::function<void(int)> done) {
        screen.read(context, pid, false, std::nullopt, GuideSees::controlLimit,
                    [done = std::move(done)](const Guide::WindowReading& r) { done(int(r.controls.size())); });
    };
    d.scheduler = &scheduler;
    GuideSees sees(d);
    // The peer is the only app on this display: in front, or else the one last active.
    sees.start();
    EXPECT_TRUE(sees.trusted());
    EXPECT_EQ(sees.window(), "Chat Peer");
    EXPECT_TRUE(sees.screen().endsWith("1280 \u00d7 800")) << sees.screen().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees.controls().has_value(); }, 10000));
    // Its message box and its Send button at least, read through the bus.
    EXPECT_GE(*sees.controls(), 2);
    sees.stop();
}
