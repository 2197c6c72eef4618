// The highlighter on KDE's real Wayland desktop (support/wayland_session.h), with the desktop's
// own shortcut (the GlobalShortcuts portal, held through the RemoteDesktop portal's keyboard)
// and its screenshot portal on KWin's software painter, which takes no pictures: one press of the
// shortcut is one highlight however long the keys are held, and the picture that was not taken
// is told on the screen with what to do. Only the panels are the test's: a person's drag is made
// on the selection they show. CTest's highlight_wayland runs these.
#include "base/foundation/private_temp.h"
#include "base/highlight/highlighter.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/facilities.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/portals/portal_screenshot.h"
#include "platform/linux/screen_capture.h"
#include "platform/privacy.h"
#include "support/wayland_session.h"

#include <gtest/gtest.h>

namespace {

class KwinHighlight : public waylandtest::KwinTest {};

// evdev key codes, as a keyboard sends them.
constexpr int ctrl = 29, alt = 56, keyH = 35;

struct Panels final : HighlightPanels {
    QList<std::shared_ptr<Selection>> shown;
    int shows = 0;
    void show(const QList<std::shared_ptr<Selection>>& s) override
    {
        shown = s;
        ++shows;
    }
    void redraw(int) override {}
    void orderOut(int) override {}
    void close() override {}
};

// A desktop as a KDE Wayland session gives the app: no key monitors, the desktop's shortcut and
// its screenshot portal, on this test desktop's bus.
std::shared_ptr<platform::Desktop> kdeDesktop(waylandtest::Session& s)
{
    const platform::lnx::SessionType kde{true, true, QStringLiteral("KDE")};
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    services.privacy = std::make_shared<platform::LinuxPrivacy>(nullptr, nullptr, [] { return true; });
    services.monitors = platform::lnx::makeMonitors(kde);
    services.hotkeys = platform::lnx::makeHotkeys(kde, s.busAddress());
    services.capture = std::make_shared<platform::lnx::ScreenCapture>(
        platform::lnx::ScreenCapture::Shooter([&s](platform::lnx::ScreenCapture::Shot done) {
            platform::lnx::PortalScreenshot::take(s.bus(), std::move(done));
        }));
    return std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                               platform::Folders::fromEnvironment(), services);
}

TEST_F(KwinHighlight, OnePressOfTheShortcutIsOneHighlightAndAFailedPictureIsTold)
{
    const std::shared_ptr<platform::Desktop> desktop = kdeDesktop(*session);
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    Panels panels;
    QStringList log, notices;
    Highlighter::Deps d;
    d.desktop = desktop.get();
    d.defaults = &defaults;
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.panels = &panels;
    d.log = [&](const QString& l) { log << l; };
    d.captureOn = [] { return true; };
    d.editionHasCapture = [] { return true; };
    d.captureAllowed = [] { return true; };
    d.permissionName = [] { return QStringLiteral("Accessibility"); };
    d.appName = QStringLiteral("Zephle");
    const QString folder = dir.filePath("private");
    d.captureFolder = [&]() -> std::optional<QString> {
        return foundation::ensurePrivateFolder(folder) ? std::optional(folder) : std::nullopt;
    };
    d.notice = [&](const QString& text) { notices << text; };
    Highlighter h(d);
    int releases = 0;
    QObject::connect(&desktop->hotkeys(), &platform::Hotkeys::released, [&] { ++releases; });
    h.install();
    ASSERT_TRUE(x11test::waitFor([&] { return h.monitorsInstalled(); })) << qPrintable(log.join(u'\n'));

    // The person holds Ctrl+Alt+H, drags over the dim and lets the mouse go, the keys still held.
    QString why;
    ASSERT_TRUE(session->keys({ctrl, alt, keyH}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(x11test::waitFor([&] { return panels.shows == 1; })) << qPrintable(log.join(u'\n'));
    ASSERT_FALSE(panels.shown.isEmpty());
    Selection& s = *panels.shown.first();
    s.press(QPointF(40, 40));
    s.drag(QPointF(160, 120));
    s.release(QPointF(160, 120));

    // KWin's software painter takes no pictures: the person is told so, and how to mend it.
    ASSERT_TRUE(x11test::waitFor([&] { return !notices.isEmpty(); }, 20'000)) << qPrintable(log.join(u'\n'));
    EXPECT_EQ(notices.first(),
              QStringLiteral("No screenshot was taken: KDE's compositor takes no screen pictures here (its screenshot "
                             "effect is not running; it needs OpenGL compositing): choose OpenGL in System Settings › "
                             "Display and Monitor › Compositor, and in a virtual machine switch its 3D acceleration "
                             "on"));

    // KWin repeats the shortcut's activation while the keys stay down (after its repeat delay):
    // none of those starts another highlight over the one that just ended.
    EXPECT_FALSE(x11test::waitFor([&] { return panels.shows > 1; }, 2500))
        << "a held shortcut started " << panels.shows << " highlights";
    ASSERT_TRUE(session->keys({keyH, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(x11test::waitFor([&] { return releases == 1; }));

    // A second press after letting go is a second highlight.
    ASSERT_TRUE(session->keys({ctrl, alt, keyH}, true, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] { return panels.shows == 2; })) << qPrintable(log.join(u'\n'));
    ASSERT_TRUE(session->keys({keyH, alt, ctrl}, false, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] { return releases == 2; }));
    EXPECT_EQ(notices.size(), 1) << qPrintable(notices.join(u'\n'));
}

} // namespace
