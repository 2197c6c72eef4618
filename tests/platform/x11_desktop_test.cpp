// The Linux desktop against a real X server: the window list, the frontmost app and its
// signal, XTest keys, XInput2 monitors, screen capture and the clipboard's change count, with
// other X clients that the tests start. They need an X server with a window manager: CTest's
// platform_x11 runs them under xvfb-run with openbox; elsewhere they skip.
#include "platform/facilities.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_input_devices.h"
#include "platform/tray_hosts.h"
#include "support/x11_session.h"
#include "support/x11_user_keys.h"
#include "support/x11_user_pointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace platform;

namespace {

using x11test::Peer;
using x11test::waitFor;

class X11Desktop : public x11test::Test {
protected:
    static inline std::shared_ptr<Desktop> desktop;

    void SetUp() override
    {
        x11test::Test::SetUp();
        if (IsSkipped())
            return;
        if (!desktop)
            desktop = Desktop::linuxSession();
    }
    static void TearDownTestSuite()
    {
        desktop.reset();
        x11test::Test::TearDownTestSuite();
    }
    static Workspace& workspace() { return desktop->workspace(); }
    // Brings a peer's window to the front and waits until the window manager says so.
    static bool front(const Peer& peer)
    {
        if (!waitFor([&] { return workspace().app(peer.pid()).has_value(); }))
            return false;
        workspace().activate(*workspace().app(peer.pid()));
        return waitFor([&] {
            const auto f = workspace().frontmost();
            return f && f->pid == peer.pid();
        });
    }
    // An ordinary window of ours, "ours", shown.
    static bool showOurs(QWindow& ours)
    {
        ours.setTitle("ours");
        ours.setGeometry(100, 100, 300, 200);
        ours.show();
        return waitFor([&] { return ours.isExposed(); });
    }
    static int indexOf(const QList<WindowInfo>& list, qint64 pid)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].ownerPid == pid)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(X11Desktop, TheWindowListRunsFrontToBackAndFollowsActivation)
{
    Peer a({"--caption", "peer a", "--color", "#ff0000", "--frame", "40,40,300,200"});
    Peer b({"--caption", "peer b", "--color", "#0000ff", "--frame", "200,120,300,200"});
    ASSERT_TRUE(a.waitFor("ready"));
    ASSERT_TRUE(b.waitFor("ready"));
    QSignalSpy activated(&workspace(), &Workspace::didActivateApplication);
    // The window manager raises a window just after it activates it, so under load the list may
    // still show the old order for a moment after the activation.
    const auto inFront = [&](const Peer& first, const Peer& second, QList<WindowInfo>& list) {
        return waitFor([&] {
            list = desktop->windowList().onScreenWindows(true);
            const int i = indexOf(list, first.pid());
            const int j = indexOf(list, second.pid());
            return i >= 0 && j >= 0 && i < j;
        });
    };
    ASSERT_TRUE(front(a));
    QList<WindowInfo> list;
    ASSERT_TRUE(inFront(a, b, list)) << "a activated is listed before b";
    EXPECT_EQ(list[indexOf(list, a.pid())].title, "peer a");
    EXPECT_EQ(list[indexOf(list, a.pid())].layer, WindowLevel::normal);
    EXPECT_EQ(list[indexOf(list, a.pid())].bounds.width, 300);

    ASSERT_TRUE(front(b));
    ASSERT_TRUE(inFront(b, a, list)) << "b activated is listed before a";
    // Each activation was signalled, the last one for b.
    ASSERT_TRUE(
        waitFor([&] { return !activated.isEmpty() && activated.last().first().value<RunningApp>().pid == b.pid(); }));
    const RunningApp last = activated.last().first().value<RunningApp>();
    EXPECT_EQ(last.bundleId, "x11_peer");
    EXPECT_EQ(workspace().frontmost()->pid, b.pid());
}

// Every question our connection asks of the server hands out the events its answer brought
// along: a click that came in while the guide's rings were asked whether a compositor runs
// once waited there for the next event, and so never crossed its step.
TEST_F(X11Desktop, AnEventThatCameWithAReplyReachesTheListenersWithoutATimer)
{
    lnx::X11Connection* x = lnx::X11Connection::shared();
    ASSERT_TRUE(x);
    workspace(); // it watches the root's properties
    QCoreApplication::processEvents();
    const quint32 note = x->atom("ZEPHLE_TEST_NOTE");
    int seen = 0;
    const int id = x->listen([&](const xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == note)
            ++seen;
    });
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const struct {
        const char* question;
        std::function<void()> ask;
    } questions[] = {
        {"a root property", [&] { x->cardinals(x->root(), "ZEPHLE_TEST_NOTE"); }},
        {"whether a compositor runs", [&] { desktop->ownWindows().composited(); }},
        {"the windows on screen", [&] { desktop->windowList().onScreenWindows(false); }},
        {"whether a window manager runs", [&] { x->hasWindowManager(); }},
    };
    int sent = 0;
    for (const auto& q : questions) {
        // Once before, so what it keeps (the atoms it names) is not asked for in the round.
        q.ask();
        QCoreApplication::sendPostedEvents();
        seen = sent;
        // Another client changes a root property and waits until the server has done it, so
        // the notice is on our socket ahead of the answer to our next question.
        const uint32_t one = 1;
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, x->root(), note, XCB_ATOM_CARDINAL, 32, 1, &one);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        ++sent;
        // Waiting for that answer reads the notice into xcb's queue, out of the socket notifier's sight.
        q.ask();
        // Only what was posted runs here: no timer fires and the socket is not looked at.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(seen, sent) << q.question;
    }
    EXPECT_EQ(x->cardinals(x->root(), "ZEPHLE_TEST_NOTE"), QList<quint32>{1});
    x->unlisten(id);
    xcb_delete_property(other, x->root(), note);
    xcb_disconnect(other);
}

// A window manager that ended leaves its name on the root while other clients keep the server
// up: the next suite then started none of its own and waited for windows nobody managed.
TEST_F(X11Desktop, AWindowManagerIsOneWhoseCheckWindowStillNamesItself)
{
    lnx::X11Connection* x = lnx::X11Connection::shared();
    ASSERT_TRUE(x);
    ASSERT_TRUE(x->hasWindowManager()) << "the suite's own openbox";
    const QList<quint32> running = x->windows(x->root(), "_NET_SUPPORTING_WM_CHECK");
    ASSERT_EQ(running.size(), 1);
    xcb_connection_t* c = x->xcb();
    const quint32 check = x->atom("_NET_SUPPORTING_WM_CHECK");
    const auto name = [&](quint32 on, quint32 window) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &window);
        x->flush();
    };
    const auto restore = qScopeGuard([&] { name(x->root(), running.first()); });
    const auto window = [&] {
        const quint32 w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x->root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    };
    // A window of ours that names itself, then the same gone.
    const quint32 w = window();
    name(w, w);
    name(x->root(), w);
    EXPECT_TRUE(x->hasWindowManager());
    xcb_destroy_window(c, w);
    x->flush();
    EXPECT_FALSE(x->hasWindowManager()) << "its check window is gone";
    // A window that does not name itself is not one either.
    const quint32 other = window();
    name(x->root(), other);
    EXPECT_FALSE(x->hasWindowManager());
    xcb_destroy_window(c, other);
}

// Synthetic keys reach the field, but no global monitor takes them for the user's (the paste's
// own Ctrl+V once started a second highlight); the keys of the user's keyboard are seen, with
// their characters and modifiers.
TEST_F(X11Desktop, XTestKeysReachTheFieldAndOnlyTheUsersKeysReachAMonitor)
{
    Peer field({"--caption", "field", "--frame", "60,60,240,120"});
    ASSERT_TRUE(field.waitFor("ready"));
    ASSERT_TRUE(front(field));
    x11test::UserKeyboard user(*lnx::X11Connection::shared());
    ASSERT_EQ(user.problem(), "");
    QList<InputEvent> seen;
    const auto token = desktop->monitors().addGlobal(InputMask::keyDown | InputMask::flagsChanged,
                                                     [&](const InputEvent& e) { seen << e; });
    ASSERT_TRUE(token);
    Keys& keys = desktop->keys();
    // ⇧H then i: the modifier goes down around the key.
    EXPECT_TRUE(keys.post({MacKey::h, ModifierFlag::shift, true}));
    EXPECT_TRUE(keys.post({MacKey::h, ModifierFlag::shift, false}));
    EXPECT_TRUE(keys.post({MacKey::i, 0, true}));
    EXPECT_TRUE(keys.post({MacKey::i, 0, false}));
    EXPECT_TRUE(field.waitFor("typed Hi")) << field.out.constData();
    ASSERT_TRUE(user.type("Ok"));
    EXPECT_TRUE(field.waitFor("typed HiOk")) << field.out.constData();
    ASSERT_TRUE(waitFor([&] {
        return std::count_if(seen.begin(), seen.end(),
                             [](const InputEvent& e) { return e.type == InputEvent::keyDown; })
               >= 2;
    }));
    desktop->monitors().remove(*token);
    QList<InputEvent> downs, flags;
    for (const InputEvent& e : seen)
        (e.type == InputEvent::keyDown ? downs : flags) << e;
    ASSERT_EQ(downs.size(), 2) << "only the user's keys";
    EXPECT_EQ(downs[0].keyCode, MacKey::o);
    EXPECT_EQ(downs[0].characters, "O");
    EXPECT_EQ(downs[0].flags & ModifierFlag::independentMask, ModifierFlag::shift);
    EXPECT_EQ(downs[1].keyCode, MacKey::k);
    EXPECT_EQ(downs[1].characters, "k");
    ASSERT_EQ(flags.size(), 2) << "the user's Shift down and up, none of ours";
    EXPECT_EQ(flags[0].keyCode, MacKey::shift);
    EXPECT_EQ(flags[0].flags & ModifierFlag::independentMask, ModifierFlag::shift);
    EXPECT_EQ(flags[1].flags & ModifierFlag::independentMask, 0u);
}

// The global watch hears whatever goes to another app, also in the moment our own window still
// counts as the active one (a click into another app arrives before Qt hears the focus left),
// and nothing that goes to one of our windows: the highlight chord and the expander stayed deaf
// after one of our windows had been active.
TEST_F(X11Desktop, TheGlobalWatchHearsWhatGoesToAnotherAppAndNothingThatGoesToOurs)
{
    Peer other({"--caption", "other", "--frame", "60,60,240,120"});
    ASSERT_TRUE(other.waitFor("ready"));
    QWindow ours;
    ours.setTitle("ours");
    ours.setGeometry(500, 60, 240, 120);
    ours.show();
    ASSERT_TRUE(waitFor([&] { return ours.isExposed(); }));
    x11test::UserKeyboard user(*lnx::X11Connection::shared());
    ASSERT_EQ(user.problem(), "");
    x11test::UserPointer pointer(*lnx::X11Connection::shared());
    ASSERT_EQ(pointer.problem(), "");
    QList<InputEvent> seen;
    const auto token = desktop->monitors().addGlobal(InputMask::keyDown | InputMask::leftMouseDown,
                                                     [&](const InputEvent& e) { seen << e; });
    ASSERT_TRUE(token);
    // The watch writes into this frame: it goes with the frame, whichever assertion ends it.
    const auto unwatch = qScopeGuard([&] { desktop->monitors().remove(*token); });
    const auto count = [&](InputEvent::Type type) {
        return std::count_if(seen.begin(), seen.end(), [&](const InputEvent& e) { return e.type == type; });
    };
    const auto oursActive = [&] {
        ours.requestActivate();
        return waitFor([&] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive
                   && lnx::X11Connection::shared()->inputFocus() == quint32(ours.winId());
        });
    };

    // Ours active: keys and a click on it go to it, so the watch hears none of them; a marker key
    // typed into the other app afterwards shows the watch was reading all along.
    ASSERT_TRUE(oursActive());
    ASSERT_TRUE(user.type("a"));
    // Where the window manager put it, which a loaded start may decide otherwise than asked.
    ASSERT_TRUE(pointer.click(ours.mapToGlobal(QPoint(ours.width() / 2, ours.height() / 2))));
    ASSERT_TRUE(front(other));
    ASSERT_TRUE(user.type("z"));
    ASSERT_TRUE(waitFor([&] { return count(InputEvent::keyDown) >= 1; }));
    ASSERT_EQ(count(InputEvent::keyDown), 1) << "the key typed into our window is not the watch's";
    EXPECT_EQ(seen.last().characters, "z");
    EXPECT_EQ(count(InputEvent::leftMouseDown), 0) << "the click on our window is not the watch's";

    // Ours active again, then a person's click into the other app: heard, although our window
    // was the active one when the button went down.
    ASSERT_TRUE(oursActive());
    seen.clear();
    ASSERT_TRUE(pointer.click({180, 120}));
    ASSERT_TRUE(waitFor([&] { return count(InputEvent::leftMouseDown) == 1; }));
    ASSERT_TRUE(waitFor([&] {
        const auto f = workspace().frontmost();
        return f && f->pid == other.pid();
    }));
    ASSERT_TRUE(user.type("q"));
    ASSERT_TRUE(waitFor([&] { return count(InputEvent::keyDown) == 1; }));
    EXPECT_EQ(seen.last().characters, "q");
}

// A modifier the user still holds is released around a synthetic key, so the key arrives
// without it, and pressed again after it while the user's keyboard holds it; once the user
// lets go nothing stays down, and a synthetic key with that modifier still gets it.
TEST_F(X11Desktop, AModifierTheUserHoldsIsLiftedAroundASyntheticKey)
{
    Peer field({"--caption", "field", "--frame", "60,60,240,120"});
    ASSERT_TRUE(field.waitFor("ready"));
    ASSERT_TRUE(front(field));
    lnx::X11Connection& x = *lnx::X11Connection::shared();
    x11test::UserKeyboard user(x);
    ASSERT_EQ(user.problem(), "");
    const quint32 shift = *user.keycode(x11test::UserKeyboard::shiftL);
    const auto shiftDown = [&] { return lnx::X11InputDevices::down(*lnx::X11InputDevices::coreKeys(x), shift); };
    QList<InputEvent> flags;
    const auto token = desktop->monitors().addGlobal(InputMask::flagsChanged, [&](const InputEvent& e) { flags << e; });
    ASSERT_TRUE(token);
    Keys& keys = desktop->keys();

    ASSERT_TRUE(user.key(x11test::UserKeyboard::shiftL, true));
    EXPECT_TRUE(keys.post({MacKey::h, 0, true}));
    EXPECT_TRUE(keys.post({MacKey::h, 0, false}));
    EXPECT_TRUE(field.waitFor("typed h")) << field.out.constData();
    EXPECT_TRUE(shiftDown()) << "held again, as the user still holds it";
    ASSERT_TRUE(user.key(0x69, true)); // i, with the user's Shift
    ASSERT_TRUE(user.key(0x69, false));
    EXPECT_TRUE(field.waitFor("typed hI")) << field.out.constData();
    ASSERT_TRUE(user.key(x11test::UserKeyboard::shiftL, false));
    EXPECT_TRUE(waitFor([&] { return !shiftDown(); })) << "nothing stays down";

    EXPECT_TRUE(keys.post({MacKey::h, ModifierFlag::shift, true}));
    EXPECT_TRUE(keys.post({MacKey::h, ModifierFlag::shift, false}));
    EXPECT_TRUE(field.waitFor("typed hIH")) << field.out.constData();
    EXPECT_FALSE(shiftDown());
    ASSERT_TRUE(waitFor([&] { return flags.size() >= 2; }));
    desktop->monitors().remove(*token);
    EXPECT_EQ(flags.size(), 2) << "the user's Shift down and up: the lifts are not the user's";
}

TEST_F(X11Desktop, ACapturedRectangleHoldsTheWindowsPixels)
{
    Peer red({"--caption", "red", "--color", "#ff0000", "--frame", "100,100,320,240"});
    ASSERT_TRUE(red.waitFor("ready"));
    ASSERT_TRUE(front(red));
    QList<WindowInfo> list;
    ASSERT_TRUE(waitFor([&] {
        list = desktop->windowList().onScreenWindows(true);
        return indexOf(list, red.pid()) >= 0;
    }));
    const AxRect b = list[indexOf(list, red.pid())].bounds;
    // The window paints a while after it is listed, later on a loaded machine: the capture is
    // taken once the screen shows its red.
    const auto painted = [&] {
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, int(b.x) + 10, int(b.y) + 10, 100, 60)
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        return !screen.isNull() && screen.pixelColor(0, 0) == QColor(255, 0, 0)
               && screen.pixelColor(screen.width() - 1, screen.height() - 1) == QColor(255, 0, 0);
    };
    waitFor(painted);
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.png");
    int exit = -1;
    desktop->capture().rect({b.x + 10, b.y + 10, 100, 60}, png, [&](int e) { exit = e; });
    EXPECT_EQ(exit, -1);
    ASSERT_TRUE(waitFor([&] { return exit != -1; }));
    EXPECT_EQ(exit, 0);
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(100, 60));
    EXPECT_EQ(image.pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(99, 59), QColor(255, 0, 0));
}

TEST_F(X11Desktop, ACopyByAnotherClientMovesTheChangeCountOnce)
{
    Pasteboard& pb = desktop->pasteboards().general();
    const qint64 before = pb.changeCount();
    EXPECT_EQ(pb.clearContents(), before + 1);
    EXPECT_TRUE(pb.setString(QStringLiteral("ours")));
    // Our own write's echo from the server is not another change.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(pb.changeCount(), before + 1);

    Peer copier({"--copy", "from another client"});
    ASSERT_TRUE(copier.waitFor("copied"));
    ASSERT_TRUE(waitFor([&] { return pb.changeCount() == before + 2; })) << pb.changeCount() - before;
    EXPECT_EQ(pb.string(), "from another client");
    waitFor([] { return false; }, 300);
    EXPECT_EQ(pb.changeCount(), before + 2);
}

TEST_F(X11Desktop, OrderingAPanelFrontMovesNoneOfOurOtherWindowsOverAnotherApp)
{
    OwnWindows& own = desktop->ownWindows();
    // Our ordinary window, with another app's window over it, in front.
    QWindow ours;
    ASSERT_TRUE(showOurs(ours));
    Peer other({"--caption", "other", "--frame", "160,160,300,200"});
    ASSERT_TRUE(other.waitFor("ready"));
    ASSERT_TRUE(front(other));

    // A panel of ours ordered front, as the dock and the floating icon are on a click, and our
    // ordinary window given the floating level, as while the app is active.
    QWindow panel;
    panel.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    panel.setGeometry(700, 100, 120, 80);
    own.setLevel(&panel, WindowLevel::floating);
    own.orderFrontRegardless(&panel);
    ASSERT_TRUE(waitFor([&] { return panel.isExposed(); }));
    own.setLevel(&ours, WindowLevel::floating);

    QList<WindowInfo> list;
    const auto at = [&](quint64 number) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].number == number)
                return i;
        return -1;
    };
    // The window manager puts the panel in its layer a moment after it maps it; a while more
    // for anything our window would wrongly do.
    waitFor([&] {
        list = desktop->windowList().onScreenWindows(true);
        const int p = at(own.windowNumber(&panel)), o = indexOf(list, other.pid());
        return p >= 0 && o >= 0 && at(own.windowNumber(&ours)) >= 0 && p < o && list[p].layer == WindowLevel::floating;
    });
    list = x11test::settled([&] { return desktop->windowList().onScreenWindows(true); }, 500);
    const int oursAt = at(own.windowNumber(&ours)), panelAt = at(own.windowNumber(&panel));
    ASSERT_GE(oursAt, 0);
    ASSERT_GE(panelAt, 0);
    ASSERT_GE(indexOf(list, other.pid()), 0);
    EXPECT_LT(indexOf(list, other.pid()), oursAt) << "the other app's window stays over ours";
    EXPECT_LT(panelAt, indexOf(list, other.pid())) << "the panel floats above it";
    EXPECT_EQ(list[panelAt].layer, WindowLevel::floating);
    EXPECT_EQ(list[oursAt].layer, WindowLevel::normal) << "an ordinary window stays in the normal layer";
    EXPECT_EQ(own.level(&ours), WindowLevel::floating) << "its level is still kept";
    EXPECT_EQ(workspace().frontmost()->pid, other.pid());
}

// Whether our window has the keyboard is the X server's answer, which moves with the window
// manager's focus: the highlight hands the keyboard back to our window only while its panel
// still has it.
TEST_F(X11Desktop, OurWindowHasTheKeyboardUntilAnotherAppIsBroughtForward)
{
    OwnWindows& own = desktop->ownWindows();
    QWindow ours;
    ASSERT_TRUE(showOurs(ours));
    Peer other({"--caption", "other", "--frame", "500,160,300,200"});
    ASSERT_TRUE(other.waitFor("ready"));
    ASSERT_TRUE(front(other));
    EXPECT_FALSE(own.hasKeyboard(&ours));
    ours.requestActivate();
    EXPECT_TRUE(waitFor([&] { return own.hasKeyboard(&ours); })) << "our window took the keyboard";
    ASSERT_TRUE(front(other));
    EXPECT_TRUE(waitFor([&] { return !own.hasKeyboard(&ours); })) << "the other app has it now";
    EXPECT_FALSE(own.hasKeyboard(nullptr));
}

// The process table is no longer read on a timer under X: a window that comes has it read
// again, so an app a launcher started is known by its desktop id once its window shows.
TEST_F(X11Desktop, ALaunchedAppIsKnownByItsDesktopIdOnceItsWindowShows)
{
    QProcessEnvironment extra;
    extra.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/org.zephle.LaunchedPeer.desktop");
    Peer peer(support::x11Peer(), {"--caption", "launched", "--frame", "60,60,240,160"}, extra);
    ASSERT_TRUE(peer.waitFor("ready"));
    EXPECT_TRUE(waitFor([&] {
        const auto a = workspace().app(peer.pid());
        return a && a->bundleId == QStringLiteral("org.zephle.LaunchedPeer");
    })) << "known as "
        << qPrintable(workspace().app(peer.pid()).value_or(RunningApp{}).bundleId.value_or("nothing"));
    EXPECT_TRUE(waitFor([&] { return workspace().isRunning(QStringLiteral("org.zephle.LaunchedPeer")); }));
}

// A tray that takes the screen's tray selection later is told by its MANAGER message, and the
// root's property watch of the workspace goes on beside it.
TEST_F(X11Desktop, ATrayTakingTheSelectionLaterIsToldWithoutAPoll)
{
    lnx::X11Connection* x = lnx::X11Connection::shared();
    ASSERT_TRUE(x);
    workspace();
    QObject context;
    int told = 0;
    ASSERT_TRUE(watchX11TrayHosts(&context, [&told] { ++told; }));
    xcb_connection_t* tray = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(tray));
    const xcb_window_t owner = xcb_generate_id(tray);
    xcb_create_window(tray, XCB_COPY_FROM_PARENT, owner, x->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 selection = x->atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(x->screen()));
    xcb_set_selection_owner(tray, owner, selection, XCB_CURRENT_TIME);
    // As the XEmbed tray protocol has it: MANAGER to the root, with StructureNotify.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = x->root();
    m.type = x->atom("MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection;
    m.data.data32[2] = owner;
    xcb_send_event(tray, 0, x->root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&m));
    xcb_flush(tray);
    EXPECT_TRUE(waitFor([&] { return told == 1; }));
    // Another selection's MANAGER is not a tray.
    m.data.data32[1] = x->atom("ZEPHLE_TEST_OTHER_S0");
    xcb_send_event(tray, 0, x->root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&m));
    const quint32 note = x->atom("ZEPHLE_TEST_TRAY_NOTE");
    int noted = 0;
    const int id = x->listen([&](const xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == note)
            ++noted;
    });
    const uint32_t one = 1;
    xcb_change_property(tray, XCB_PROP_MODE_REPLACE, x->root(), note, XCB_ATOM_CARDINAL, 32, 1, &one);
    xcb_flush(tray);
    EXPECT_TRUE(waitFor([&] { return noted == 1; })) << "the root's properties are still watched";
    EXPECT_EQ(told, 1);
    x->unlisten(id);
    xcb_delete_property(tray, x->root(), note);
    xcb_disconnect(tray);
}
