// The product's own clients of the desktop on a real Wayland desktop: on KDE's compositor a
// Wayland-native editor takes text at its caret through the accessibility bus, with no key; on
// weston, which has no portals, the screen picture and the keys into other apps each say they
// are not available, in a few seconds and without hanging. CTest's wayland_portals runs these.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_apps.h"
#include "platform/linux/clipboard_pasteboard.h"
#include "platform/linux/kwin/kwin_frames.h"
#include "platform/linux/portals/portal_keys.h"
#include "platform/linux/portals/portal_screenshot.h"
#include "platform/linux/screen_capture.h"
#include "platform/linux/wayland/wayland_data_control.h"
#include "support/test_paths.h"
#include "support/wayland_session.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

using platform::AxElement;
using platform::AxResult;

// KDE's desktop composited with OpenGL (on Mesa's software rasteriser), as KWin needs for its
// screen pictures; KwinSoftwarePortals runs on KWin's software painter.
class KwinPortals : public waylandtest::KwinTest {
protected:
    static void SetUpTestSuite() { waylandtest::Session::openGL = true; }
    static void TearDownTestSuite()
    {
        waylandtest::KwinTest::TearDownTestSuite();
        waylandtest::Session::openGL = false;
    }
};
class KwinSoftwarePortals : public waylandtest::KwinTest {};
class WestonPortals : public waylandtest::WestonTest {};
class GnomeEditor : public waylandtest::GnomeTest {};
class GnomeDeskEditor : public waylandtest::GnomeDeskTest {};
class SwayEditor : public waylandtest::SwayTest {};

// Runs the event loop until `done` holds or the time is up.
template <typename F> bool spinUntil(F&& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

struct Shot {
    std::optional<QImage> picture;
    QString why;
};
Shot screenshot(waylandtest::Session& s, int ms)
{
    Shot shot;
    bool answered = false;
    platform::lnx::PortalScreenshot::take(s.bus(), [&](QImage picture, QString why) {
        shot.picture = picture;
        shot.why = why;
        answered = true;
    });
    spinUntil([&] { return answered; }, ms);
    return shot;
}

// Whether the compositor made an X client under XWayland its active window (_NET_ACTIVE_WINDOW
// names none while a Wayland window is active).
bool anXWindowIsActive(const waylandtest::Session& s)
{
    xcb_connection_t* c = xcb_connect(s.x11Display().toLocal8Bit().constData(), nullptr);
    bool active = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        if (a)
            if (auto* p
                = xcb_get_property_reply(c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
                active = xcb_get_property_value_length(p) == 4
                         && *static_cast<const xcb_window_t*>(xcb_get_property_value(p)) != XCB_NONE;
                std::free(p);
            }
        std::free(a);
    }
    xcb_disconnect(c);
    return active;
}

// The highlighter's, the Enhance captures' and the guide's way to a picture on a Wayland
// session: a part of the whole desktop from the portal. What the capture answered (or none in
// time), why the shooter had no picture, and how long it took.
struct Picture {
    std::optional<std::optional<QByteArray>> png;
    QString why;
    qint64 ms = 0;
};
Picture displayPicture(waylandtest::Session& s)
{
    Picture p;
    platform::lnx::ScreenCapture capture(platform::lnx::ScreenCapture::Shooter([&s, &p](auto done) {
        platform::lnx::PortalScreenshot::take(s.bus(), [&p, done](QImage whole, QString why) {
            p.why = why;
            done(whole, why);
        });
    }));
    QElapsedTimer t;
    t.start();
    capture.display({100, 100, 400, 300}, 800, false, [&](std::optional<QByteArray> png) { p.png = png; });
    spinUntil([&] { return p.png.has_value(); }, 20'000);
    p.ms = t.elapsed();
    return p;
}

// Mousepad as a Wayland client of the session, and its text view once it shows on the
// accessibility bus; the test skips where mousepad is not installed.
struct WaylandEditor {
    QTemporaryDir home;
    std::optional<AxElement> box;
    qint64 pid = 0;

    void start(waylandtest::Session& s, platform::lnx::AtspiAccessibility& ax)
    {
        QProcess* process = waylandtest::startMousepad(s, home);
        if (!process)
            GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
        ASSERT_EQ(process->state(), QProcess::Running) << qPrintable(process->errorString());
        pid = process->processId();
        // The editor's text view: the multi-line text of the window.
        const auto findBox = [&] { return (box = waylandtest::firstTextArea(ax, pid)).has_value(); };
        ASSERT_TRUE(x11test::waitFor(findBox, x11test::startMs))
            << "mousepad's text view never showed: " << qPrintable(s.said(QStringLiteral("mousepad")).right(1500));
    }
};

} // namespace

// Mousepad as a Wayland client takes text at its caret through the accessibility bus: the
// words, accents and a character past the basic plane, whole, with no key sent.
void aWaylandEditorTakesTextAtItsCaretWithoutAKey(waylandtest::Session& s)
{
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    WaylandEditor editor;
    editor.start(s, ax);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    const QString words = QStringLiteral("words at the caret: café 🦊 end");
    EXPECT_EQ(ax.setAttribute(*editor.box, QStringLiteral("AXSelectedText"), words), platform::AxError::success);
    EXPECT_EQ(ax.setAttribute(*editor.box, QStringLiteral("AXSelectedText"), QStringLiteral("!")),
              platform::AxError::success);
    EXPECT_EQ(ax.attribute(*editor.box, QStringLiteral("AXValue")).string(), words + u'!');
    s.end(QStringLiteral("mousepad"));
}
TEST_F(KwinPortals, AWaylandEditorTakesTextAtItsCaretWithoutAKey)
{
    aWaylandEditorTakesTextAtItsCaretWithoutAKey(*session);
}
TEST_F(GnomeEditor, AWaylandEditorTakesTextAtItsCaretWithoutAKey)
{
    aWaylandEditorTakesTextAtItsCaretWithoutAKey(*session);
}
TEST_F(SwayEditor, AWaylandEditorTakesTextAtItsCaretWithoutAKey)
{
    aWaylandEditorTakesTextAtItsCaretWithoutAKey(*session);
}

// GNOME's compositor offers no data-control: our clipboard reaches Wayland apps only through
// XWayland's bridge, and the start says so.
TEST_F(GnomeEditor, WithoutDataControlOurClipboardSaysItCannotSetTheWaylandSelection)
{
    platform::lnx::ClipboardPasteboard clipboard(true);
    QString why;
    EXPECT_FALSE(clipboard.shareWithWayland(session->runtimeDir() + u'/' + session->waylandDisplay(), &why));
    EXPECT_FALSE(why.isEmpty());
}

// Our clipboard reaches the Wayland app in front: set through the compositor's data-control, a
// person's Ctrl+V in the Wayland-native editor pastes it (KWin's XWayland bridge would have
// dropped an X client's clipboard set while a Wayland window had the focus). What the editor
// copies then is another client's change, counted once; our own write is not.
TEST_F(KwinPortals, OurClipboardReachesTheWaylandAppInFrontAndItsCopyIsCountedOnce)
{
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    WaylandEditor editor;
    editor.start(*session, ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    platform::lnx::ClipboardPasteboard clipboard(true);
    QString why;
    ASSERT_TRUE(clipboard.shareWithWayland(session->runtimeDir() + u'/' + session->waylandDisplay(), &why))
        << qPrintable(why);
    const QString words = QStringLiteral("pasted from our clipboard: café 🦊");
    ASSERT_TRUE(clipboard.setString(words));
    const qint64 ours = clipboard.changeCount();
    ASSERT_TRUE(x11test::waitFor([&] { return clipboard.waylandHoldsOurs(); })) << "the compositor never took ours";

    // A person's Ctrl+V in the editor, which has the focus.
    constexpr int ctrl = 29, keyV = 47, keyA = 30, keyC = 46;
    ASSERT_TRUE(session->keys({ctrl, keyV}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyV, ctrl}, false, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] {
        return ax.attribute(*editor.box, QStringLiteral("AXValue")).string() == words;
    })) << qPrintable(ax.attribute(*editor.box, QStringLiteral("AXValue")).string());
    EXPECT_EQ(clipboard.changeCount(), ours);

    // The editor copies all it holds: the Wayland selection is another client's now.
    ASSERT_TRUE(session->keys({ctrl, keyA}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyA, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({ctrl, keyC}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyC, ctrl}, false, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] { return clipboard.changeCount() > ours; })) << "the editor's copy was not seen";
    EXPECT_EQ(clipboard.changeCount(), ours + 1);
    session->end(QStringLiteral("mousepad"));
}

// What a program run to its end on this desktop printed (both streams), or none when it did not
// end by itself in time.
std::optional<QString> ranToTheEnd(waylandtest::Session& s, const QString& name, const QString& program,
                                   const QStringList& args)
{
    QProcess& p = s.run(name, program, args);
    if (!p.waitForFinished(x11test::startMs))
        return std::nullopt;
    return s.said(name);
}

// On sway our clipboard, set through wlroots' data-control, is the Wayland selection: another
// Wayland client of the session reads it (wl-paste), and a person's Ctrl+V in the Wayland-native
// editor in front pastes it. The keys are wtype's, with one more key typed after the Ctrl+V: a
// lone Ctrl+V of wtype's pastes nothing into mousepad here, whoever holds the selection (wl-copy's
// neither), while a Ctrl+V with a key after it pastes, the text landing after that key.
TEST_F(SwayEditor, OurClipboardIsTheWaylandSelectionAndCtrlVPastesItInTheEditor)
{
    const QString wlPaste = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    const QString wtype = QStandardPaths::findExecutable(QStringLiteral("wtype"));
    if (wlPaste.isEmpty() || wtype.isEmpty())
        GTEST_SKIP() << "needs wl-paste and wtype (scripts/setup installs wl-clipboard and wtype)";
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    WaylandEditor editor;
    editor.start(*session, ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    platform::lnx::ClipboardPasteboard clipboard(true);
    QString why;
    ASSERT_TRUE(clipboard.shareWithWayland(session->runtimeDir() + u'/' + session->waylandDisplay(), &why))
        << qPrintable(why);
    const QString words = QStringLiteral("pasted from our clipboard: café 🦊");
    ASSERT_TRUE(clipboard.setString(words));
    ASSERT_TRUE(x11test::waitFor([&] { return clipboard.waylandHoldsOurs(); })) << "the compositor never took ours";

    const auto types
        = ranToTheEnd(*session, QStringLiteral("wl-paste-types"), wlPaste, {QStringLiteral("--list-types")});
    ASSERT_TRUE(types.has_value()) << "wl-paste --list-types did not end";
    const auto pasted = ranToTheEnd(*session, QStringLiteral("wl-paste"), wlPaste, {QStringLiteral("--no-newline")});
    ASSERT_TRUE(pasted.has_value()) << "wl-paste did not end";
    EXPECT_EQ(pasted->toStdString(), words.toStdString()) << "offered: " << qPrintable(*types);

    // A person's Ctrl+V in the editor, which has the focus, and a full stop typed after it.
    const auto keyed = ranToTheEnd(*session, QStringLiteral("ctrl-v"), wtype,
                                   {QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("v"),
                                    QStringLiteral("-m"), QStringLiteral("ctrl"), QStringLiteral(".")});
    ASSERT_TRUE(keyed.has_value()) << "wtype did not end";
    const auto value = [&] { return ax.attribute(*editor.box, QStringLiteral("AXValue")).string(); };
    EXPECT_TRUE(x11test::waitFor([&] { return value().contains(words); })) << qPrintable(value());
    EXPECT_EQ(QString(value()).remove(u'.').toStdString(), words.toStdString());
    session->end(QStringLiteral("mousepad"));
}

// GNOME has no data-control: our copy is the X clipboard of our X client (the app's windows are
// XWayland's), which the shell's XWayland bridge hands to Wayland apps. Another Wayland client of
// the session reads it (wl-paste), and a person's Ctrl+V in the Wayland-native editor in front
// pastes it.
TEST_F(GnomeDeskEditor, OurCopyReachesWaylandAppsThroughTheShellsXWaylandBridge)
{
    const QString wlPaste = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    if (wlPaste.isEmpty())
        GTEST_SKIP() << "needs wl-paste (scripts/setup installs wl-clipboard)";
    const QString words = QStringLiteral("copied in our X window: café 🦊");
    // Our clipboard in an X client of its own, which says at its start that it has no data-control.
    QProcessEnvironment x;
    x.insert("QT_QPA_PLATFORM", "xcb");
    x.insert("WAYLAND_DISPLAY", session->runtimeDir() + u'/' + session->waylandDisplay());
    QProcess& ours = session->run(QStringLiteral("ours"), support::clipboardPeer(), {}, x);
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("ours")).contains("ready "); }))
        << qPrintable(session->said(QStringLiteral("ours")));
    EXPECT_TRUE(session->said(QStringLiteral("ours")).contains("offers no data-control"));
    ours.write("copy " + words.toUtf8() + "\n");
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("ours")).contains("copied "); }))
        << qPrintable(session->said(QStringLiteral("ours")));

    std::optional<QString> pasted;
    int run = 0;
    EXPECT_TRUE(x11test::waitFor(
        [&] {
            pasted = ranToTheEnd(*session, QStringLiteral("wl-paste-%1").arg(++run), wlPaste,
                                 {QStringLiteral("--no-newline")});
            return pasted == words;
        },
        x11test::startMs))
        << "wl-paste read: " << qPrintable(pasted.value_or(QStringLiteral("(did not end)")));

    // The editor opened after the copy has the keys; Ctrl+V there.
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    WaylandEditor editor;
    editor.start(*session, ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto value = [&] { return ax.attribute(*editor.box, QStringLiteral("AXValue")).string(); };
    QString why;
    ASSERT_TRUE(session->gnomeKeys({0xffe3, 0x76}, &why)) << qPrintable(why);
    EXPECT_TRUE(x11test::waitFor([&] { return value() == words; })) << qPrintable(value());
    session->end(QStringLiteral("mousepad"));
    session->end(QStringLiteral("ours"));
}

// What an app named `name` on the accessibility bus shows: each element with its role and title.
QList<std::pair<AxElement, QStringList>> shownBy(waylandtest::Session& s, const QString& name)
{
    QList<std::pair<AxElement, QStringList>> out;
    platform::lnx::AtspiApps apps(s.accessibilityBus(), 0);
    platform::lnx::AtspiAccessibility ax(s.accessibilityBus());
    const auto all = apps.apps();
    if (!all)
        return out;
    for (auto it = all->constBegin(); it != all->constEnd(); ++it)
        if (it.value() == name)
            for (const platform::AxNode& n :
                 ax.snapshot(ax.application(it.key()), {QStringLiteral("AXRole"), QStringLiteral("AXTitle")}, 5000, {}))
                out.append({n.element, {n.values.value(0).string(), n.values.value(1).string()}});
    return out;
}

// With a Wayland app in front XWayland's focus is no window: our paste key goes through GNOME's
// remote desktop portal, which asks the person first. The resource extension, asked which process
// owns no window, names every client, XWayland first, which was taken for an X client with the
// keyboard: the key went by XTest into XWayland, where no Wayland app hears it, and was said sent.
TEST_F(GnomeDeskEditor, OurPasteKeyForTheWaylandAppInFrontAsksTheRemoteDesktopPortal)
{
    const QString words = QStringLiteral("pasted by our key");
    QProcessEnvironment x;
    x.insert("QT_QPA_PLATFORM", "xcb");
    x.insert("WAYLAND_DISPLAY", session->runtimeDir() + u'/' + session->waylandDisplay());
    QProcess& ours = session->run(QStringLiteral("ours"), support::clipboardPeer(), {}, x);
    const auto said = [&] { return session->said(QStringLiteral("ours")); };
    ASSERT_TRUE(x11test::waitFor([&] { return said().contains("ready "); })) << qPrintable(said());
    ours.write("copy " + words.toUtf8() + "\n");
    ASSERT_TRUE(x11test::waitFor([&] { return said().contains("copied "); })) << qPrintable(said());

    // The editor opened after our window has the keys.
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    WaylandEditor editor;
    editor.start(*session, ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto value = [&] { return ax.attribute(*editor.box, QStringLiteral("AXValue")).string(); };
    ours.write("paste\n");

    // The portal's dialog asks (its Share button is named "_Share Share").
    std::optional<AxElement> share;
    QStringList seen;
    const bool asked = x11test::waitFor(
        [&] {
            share.reset();
            seen.clear();
            for (const auto& [e, roleTitle] : shownBy(*session, QStringLiteral("xdg-desktop-portal-gnome"))) {
                seen << roleTitle.join(u':');
                if (roleTitle.value(0) == QLatin1String("AXButton")
                    && roleTitle.value(1).endsWith(QLatin1String(" Share")))
                    share = e;
            }
            return share.has_value();
        },
        x11test::startMs);
    ASSERT_TRUE(asked) << "no remote desktop dialog; ours said: " << qPrintable(said())
                       << "; the editor holds: " << qPrintable(value())
                       << "; the portal shows: " << qPrintable(seen.join(u' '));
    // Asked, the key waits for the person: nothing was claimed sent meanwhile.
    EXPECT_FALSE(said().contains("pasted yes") && value() != words) << qPrintable(said());
    // GTK 4's controls offer no action on the bus, nor tell whether its switch is on or which
    // button has the focus, so the test cannot press Share for sure (by hand, Space on the switch,
    // Shift+Tab and Return share, and the text lands). The person cancels instead (Esc, once the
    // dialog has the keys): the key is not sent, and said so.
    QString why;
    for (int tries = 0; tries < 5 && !said().contains("pasted "); ++tries) {
        ASSERT_TRUE(session->gnomeKey(0xff1b, &why)) << qPrintable(why);
        x11test::waitFor([&] { return said().contains("pasted "); }, 3000);
    }
    EXPECT_TRUE(said().contains("pasted no")) << qPrintable(said());
    EXPECT_FALSE(said().contains("pasted yes")) << "a key was said sent that nothing heard: " << qPrintable(said());
    EXPECT_TRUE(said().contains("keys into other apps")) << qPrintable(said());
    EXPECT_NE(value(), words);
    session->end(QStringLiteral("mousepad"));
    session->end(QStringLiteral("ours"));
}

// KDE Plasma 5.27's RemoteDesktop portal is version 1, which keeps no approval: the keyboard is
// granted without asking to keep it (no persist_mode, no restore token sent) and nothing is
// written to the token's file. portal_keys_test holds version 2's path against a portal of ours.
TEST_F(KwinPortals, AVersionOnePortalGrantsTheKeysWithoutAToken)
{
    const QString monitor = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (monitor.isEmpty())
        GTEST_SKIP() << "needs dbus-monitor (scripts/setup installs dbus-daemon)";
    QDBusMessage get
        = QDBusMessage::createMethodCall(platform::lnx::PortalRequest::service, platform::lnx::PortalRequest::path,
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.portal.RemoteDesktop") << QStringLiteral("version");
    const QDBusMessage version = session->bus().call(get, QDBus::Block, 5000);
    ASSERT_EQ(version.type(), QDBusMessage::ReplyMessage) << qPrintable(version.errorMessage());
    if (const uint v = qdbus_cast<QDBusVariant>(version.arguments().value(0)).variant().toUInt(); v != 1)
        GTEST_SKIP() << "this desktop's RemoteDesktop portal is version " << v;

    // What the client asks the portal, as the bus carries it.
    QProcess& watch
        = session->run(QStringLiteral("monitor"), monitor,
                       {QStringLiteral("--address"), session->busAddress(),
                        QStringLiteral("type='method_call',interface='org.freedesktop.portal.RemoteDesktop'")});
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("monitor")).contains("NameAcquired"); }))
        << qPrintable(watch.errorString());

    QTemporaryDir dir;
    const QString tokenFile = dir.filePath("token");
    platform::lnx::PortalKeys keys(session->bus(), tokenFile);
    std::optional<bool> granted;
    keys.start([&](bool g) { granted = g; });
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }, 30'000)) << "the portal never answered";
    EXPECT_TRUE(*granted) << qPrintable(keys.why());
    EXPECT_EQ(keys.state(), platform::lnx::PortalKeys::State::ready);
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(QStringLiteral("monitor")).contains("member=Start"); }))
        << qPrintable(session->said(QStringLiteral("monitor")));
    const QString asked = session->said(QStringLiteral("monitor"));
    EXPECT_TRUE(asked.contains(QStringLiteral("member=SelectDevices"))) << qPrintable(asked);
    EXPECT_FALSE(asked.contains(QStringLiteral("persist_mode"))) << qPrintable(asked);
    EXPECT_FALSE(asked.contains(QStringLiteral("restore_token"))) << qPrintable(asked);
    EXPECT_FALSE(QFile::exists(tokenFile));
    session->end(QStringLiteral("monitor"));
}

// Without portals every service says so, in a few seconds: no picture, keys into other apps
// refused with the reason, and no data-control for the clipboard.
TEST_F(WestonPortals, WithoutPortalsNoPictureAndNoKeysAndNothingHangs)
{
    QElapsedTimer t;
    t.start();
    const Shot shot = screenshot(*session, 20'000);
    ASSERT_TRUE(shot.picture) << "the screenshot never answered";
    EXPECT_TRUE(shot.picture->isNull());
    EXPECT_TRUE(shot.why.startsWith(QStringLiteral("the desktop's screenshot portal gave no picture (")))
        << qPrintable(shot.why);
    EXPECT_LT(t.elapsed(), 15'000);

    QTemporaryDir dir;
    platform::lnx::PortalKeys keys(session->bus(), dir.filePath("token"));
    t.restart();
    EXPECT_FALSE(keys.post({platform::MacKey::v, platform::ModifierFlag::command, true}));
    std::optional<bool> granted;
    keys.start([&](bool g) { granted = g; });
    spinUntil([&] { return granted.has_value(); }, 20'000);
    ASSERT_TRUE(granted) << "the remote desktop portal never answered";
    EXPECT_FALSE(*granted);
    EXPECT_EQ(keys.state(), platform::lnx::PortalKeys::State::refused);
    EXPECT_EQ(keys.why(), QStringLiteral("keys into other apps not available: the desktop offers no remote desktop "
                                         "portal"));
    EXPECT_FALSE(keys.reachesApps());
    EXPECT_FALSE(keys.post({platform::MacKey::v, platform::ModifierFlag::command, false}));
    EXPECT_LT(t.elapsed(), 15'000);

    // Weston offers no data-control: our clipboard reaches Wayland apps only through XWayland.
    platform::lnx::ClipboardPasteboard clipboard(true);
    QString why;
    t.restart();
    EXPECT_FALSE(clipboard.shareWithWayland(session->runtimeDir() + u'/' + session->waylandDisplay(), &why));
    EXPECT_EQ(why, QStringLiteral("the Wayland compositor offers no data-control (zwlr_data_control_manager_v1)"));
    EXPECT_LT(t.elapsed(), 5'000);
}

// KDE's portal has KWin's screenshot effect take its pictures, and KWin runs that only under
// OpenGL compositing; on its software painter (this desktop's, and a VM's without 3D) the portal
// would answer "cancelled" as if the user had. The capture says why at once instead.
TEST_F(KwinSoftwarePortals, WithoutKwinsScreenshotEffectThePictureSaysWhyAtOnce)
{
    const Picture p = displayPicture(*session);
    ASSERT_TRUE(p.png.has_value()) << "the capture never answered";
    EXPECT_FALSE(p.png->has_value());
    EXPECT_EQ(p.why,
              QStringLiteral("KDE's compositor takes no screen pictures here (its screenshot effect is not "
                             "running; it needs OpenGL compositing): choose OpenGL in System Settings › Display "
                             "and Monitor › Compositor, and in a virtual machine switch its 3D acceleration on"));
    EXPECT_LT(p.ms, 5'000);
}

// Without portals the same way to a picture answers none, with the reason, in a few seconds.
TEST_F(WestonPortals, WithoutPortalsTheCapturesAnswerNoPictureAtOnce)
{
    const Picture p = displayPicture(*session);
    ASSERT_TRUE(p.png.has_value()) << "the capture never answered";
    EXPECT_FALSE(p.png->has_value());
    EXPECT_TRUE(p.why.startsWith(QStringLiteral("the desktop's screenshot portal gave no picture (")))
        << qPrintable(p.why);
    EXPECT_LT(p.ms, 15'000);
}

// With one of our windows in front, KWin's XWayland bridge relays our X clipboard into the
// Wayland selection as well, right after ours set through data-control: that relay is our own
// copy, not another client's, and moves our count no more than our write did.
TEST_F(KwinPortals, OurCopyRelayedByXWaylandIsNotCountedAsAnotherClients)
{
    const QString display = session->runtimeDir() + u'/' + session->waylandDisplay();
    // A watcher of the Wayland selection: to it each selection the peer sets, or the bridge
    // relays, is another client's.
    int selections = 0;
    QObject context;
    QString why;
    const auto watcher = platform::lnx::WaylandDataControl::open(
        display, &context, [&] { ++selections; }, &why);
    ASSERT_TRUE(watcher) << qPrintable(why);

    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("WAYLAND_DISPLAY", display);
    const QString name = QStringLiteral("clipboard-peer");
    QProcess& peer = session->run(name, support::clipboardPeer(), {}, env);
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(name).contains("ready "); }))
        << qPrintable(peer.errorString()) << qPrintable(session->said(name));
    ASSERT_TRUE(session->said(name).contains("ready ok")) << qPrintable(session->said(name));
    ASSERT_TRUE(x11test::waitFor([&] { return anXWindowIsActive(*session); }))
        << "the peer's window never became the active one";

    // Ours through data-control, then, where the bridge takes our X clipboard over after it
    // (it does not every time: it may relay ours into X instead), the relay.
    int copies = 0;
    while (selections <= copies && copies < 10) {
        ++copies;
        peer.write(QStringLiteral("copy words %1\n").arg(copies).toUtf8());
        ASSERT_TRUE(x11test::waitFor([&] { return session->said(name).count("copied ") == copies; }))
            << qPrintable(session->said(name));
        ASSERT_TRUE(x11test::waitFor([&] { return selections >= copies; })) << selections << " selections";
    }
    ASSERT_GT(selections, copies) << "the bridge relayed none of " << copies << " copies";
    peer.write("copy once more\n");
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(name).count("copied ") == copies + 1; }))
        << qPrintable(session->said(name));
    const QStringList lines = session->said(name).split(u'\n', Qt::SkipEmptyParts);
    const QStringList copied = lines.filter(QStringLiteral("copied "));
    ASSERT_EQ(copied.size(), copies + 1);
    for (int k = 1; k < copied.size(); ++k)
        EXPECT_EQ(copied[k].mid(7).toLongLong(), copied[k - 1].mid(7).toLongLong() + 1)
            << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("count ")).isEmpty()) << qPrintable(lines.join(u'\n'));
    session->end(name);
}

// Our paste key while a Wayland app is in front: XWayland's keyboard is then with a window of
// KWin's own, which no app reads, so the key goes through the desktop's keyboard portal and the
// Wayland editor pastes our clipboard (sent into XWayland, it reached nobody).
TEST_F(KwinPortals, ThePasteKeyReachesTheWaylandAppInFrontThroughThePortal)
{
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    WaylandEditor editor;
    editor.start(*session, ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString name = QStringLiteral("paste-peer");
    const QString words = QStringLiteral("pasted by our key: café");
    QString said;
    QProcess* peer = waylandtest::clipboardPeerWith(*session, name, words, &said);
    ASSERT_TRUE(peer) << qPrintable(said);

    // The person is in the editor: KWin has made it the active window.
    const std::shared_ptr<platform::lnx::KwinFrames> frames = platform::lnx::KwinFrames::shared(session->busAddress());
    const auto editorWindow = [&]() -> std::optional<platform::lnx::KwinWindow> {
        const QList<platform::lnx::KwinWindow> mine = frames->waylandWindowsOf(editor.pid);
        return mine.isEmpty() ? std::nullopt : std::optional(mine.first());
    };
    ASSERT_TRUE(x11test::waitFor([&] { return editorWindow().has_value(); }));
    QString why;
    ASSERT_TRUE(frames->activate(editorWindow()->id, &why)) << qPrintable(why);
    ASSERT_TRUE(x11test::waitFor([&] { return editorWindow() && editorWindow()->active; }));

    peer->write("paste\n");
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(name).contains("pasted "); }, 30'000))
        << qPrintable(session->said(name));
    EXPECT_TRUE(session->said(name).contains("pasted yes")) << qPrintable(session->said(name));
    EXPECT_TRUE(x11test::waitFor([&] {
        return ax.attribute(*editor.box, QStringLiteral("AXValue")).string() == words;
    })) << qPrintable(ax.attribute(*editor.box, QStringLiteral("AXValue")).string());
    session->end(name);
    session->end(QStringLiteral("mousepad"));
}

// The highlighter's, the Enhance captures' and the guide's picture from KDE's portal: the whole
// screen, with a window of a known colour in it. KDE's portal keeps each picture in the Pictures
// folder first: without one it answers "cancelled" with no dialog, which the capture tells as it is.
TEST_F(KwinPortals, TheCapturesGetARealPictureOfTheScreen)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(pictures.isEmpty());
    QDir(pictures).removeRecursively();
    const Picture none = displayPicture(*session);
    ASSERT_TRUE(none.png.has_value()) << "the capture never answered";
    EXPECT_FALSE(none.png->has_value());
    EXPECT_EQ(none.why, QStringLiteral("KDE's screenshot portal keeps each picture in the Pictures folder first, and "
                                       "there is none (%1): make that folder")
                            .arg(pictures));

    ASSERT_TRUE(QDir().mkpath(pictures));
    const QColor colour(0x12, 0xc4, 0x56);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("WAYLAND_DISPLAY", "");
    QProcess& peer = session->run(QStringLiteral("coloured"), support::x11Peer(),
                                  {QStringLiteral("--caption"), QStringLiteral("coloured"), QStringLiteral("--color"),
                                   colour.name(), QStringLiteral("--frame"), QStringLiteral("200,150,300,200")},
                                  env);
    // The window's pixels, where the compositor placed it: the whole of its 300 × 200 but for
    // a frame's edges, once the compositor shows it (it fades new windows in).
    const auto colouredPixels = [&](const QImage& picture) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                n += QColor(rgb.pixel(x, y)) == colour;
        return n;
    };
    Shot whole;
    const bool shown = x11test::waitFor(
        [&] {
            whole = screenshot(*session, 40'000);
            return !whole.picture || whole.picture->isNull() || colouredPixels(*whole.picture) > 300 * 200 * 9 / 10;
        },
        30'000);
    ASSERT_TRUE(whole.picture) << "the portal never answered";
    ASSERT_FALSE(whole.picture->isNull()) << qPrintable(whole.why);
    EXPECT_EQ(whole.picture->size(), QSize(1280, 800));
    EXPECT_TRUE(shown) << "the coloured window never showed in the pictures: " << qPrintable(peer.errorString())
                       << qPrintable(session->said(QStringLiteral("coloured")));

    const Picture p = displayPicture(*session);
    ASSERT_TRUE(p.png.has_value()) << "the capture never answered";
    ASSERT_TRUE(p.png->has_value()) << qPrintable(p.why);
    const QImage part = QImage::fromData(**p.png, "PNG");
    // The part under the 400 × 300 points asked for, at the picture's scale over this process's
    // screens (offscreen here, the compositor's own under XWayland).
    const double scale = double(whole.picture->width()) / QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(part.size(), QSize(qRound(400 * scale), qRound(300 * scale)));
    // What the portal wrote for us is read and gone from the user's folder.
    EXPECT_TRUE(QDir(pictures).isEmpty(QDir::Files));
    session->end(QStringLiteral("coloured"));
}
