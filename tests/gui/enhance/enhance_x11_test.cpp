// The Enhance window on a real X display with a window manager: folded, dragging the pill by
// real pointer input and a capture joining it leave the keyboard with the other X client in
// front, which keeps typing into its field; open, the window wears the window manager's own
// frame and comes back where it was left across two launches of the app. CTest's enhance_x11
// runs these under xvfb-run with openbox; elsewhere they skip.
#include "base/enhance/enhance_model.h"
#include "gui/enhance/enhance_window.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/x11_app.h"
#include "support/x11_session.h"

#include "support/pictures.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {
class EnhanceX11 : public x11test::Test {};
class EnhanceX11Scale2 : public x11test::Test {};
class EnhanceX11Wide : public x11test::Test {};

// A real press at `from`, a move to `to` in steps, and the release.
void enhanceDrag(QPoint from, QPoint to)
{
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    xcb_connection_t* c = x->xcb();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(from.x()), qint16(from.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
    x11test::pause(100);
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(p.x()), qint16(p.y()), 0);
        x->flush();
        x11test::pause(30);
    }
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
}
} // namespace

TEST_F(EnhanceX11, DraggingThePillLeavesTheKeyboardWithTheAppInFront)
{
    std::shared_ptr<platform::Desktop> desktop = platform::Desktop::linuxSession();
    platform::Workspace& ws = desktop->workspace();
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const std::optional<QVariant> saved = defaults.object("enhance.pill");
    defaults.remove("enhance.pill");

    EnhanceWindow::setWarmUp({});
    EnhanceWindow::open();
    x11test::pause(500);
    EnhanceWindow::fold();
    QWidget* pill = EnhanceWindow::pill();
    ASSERT_TRUE(pill);
    ASSERT_TRUE(x11test::waitFor([&] { return pill->windowHandle() && pill->windowHandle()->isExposed(); }));
    // The drag starts where the window manager has put the pill once it is done placing it.
    x11test::settled([&] { return pill->frameGeometry(); }, 300);

    x11test::Peer field({"--field", "--caption", "typing here", "--frame", "80,400,360,60"});
    ASSERT_TRUE(field.waitFor("ready")) << field.out.constData();
    ASSERT_TRUE(x11test::waitFor([&] { return ws.app(field.pid()).has_value(); }));
    ws.activate(*ws.app(field.pid()));
    ASSERT_TRUE(x11test::waitFor([&] {
        const auto f = ws.frontmost();
        return f && f->pid == field.pid();
    }));

    const QPoint before = pill->pos();
    const QPoint centre = pill->frameGeometry().center();
    enhanceDrag(centre, centre + QPoint(-120, 60));
    EXPECT_TRUE(x11test::waitFor([&] { return pill->pos() != before; })) << "the drag moved the pill";
    x11test::pause(500);
    EXPECT_TRUE(EnhanceWindow::folded()) << "a drag opens nothing";
    const auto front = ws.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, field.pid());
    for (int code : {0, 11, 8}) { // a, b, c
        desktop->keys().post({code, 0, true});
        desktop->keys().post({code, 0, false});
    }
    EXPECT_TRUE(field.waitFor("text abc")) << field.out.constData();

    // Captures join the pill, which shows their count, and the keyboard stays where it was.
    EXPECT_TRUE(EnhanceWindow::takePicture(support::colourPng(4, 4, Qt::red)));
    EXPECT_TRUE(EnhanceWindow::takePicture(support::colourPng(4, 4, Qt::blue)));
    x11test::pause(500);
    EXPECT_TRUE(EnhanceWindow::folded());
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(Enhance::model().shots().size(), 2);
    ASSERT_TRUE(ws.frontmost());
    EXPECT_EQ(ws.frontmost()->pid, field.pid()) << "the pill took the keyboard";
    for (int code : {2, 14}) { // d, e
        desktop->keys().post({code, 0, true});
        desktop->keys().post({code, 0, false});
    }
    EXPECT_TRUE(field.waitFor("text abcde")) << field.out.constData();

    EnhanceWindow::open();
    EnhanceWindow::window()->close();
    Enhance::model().setShots({});
    if (saved)
        defaults.set("enhance.pill", *saved);
    else
        defaults.remove("enhance.pill");
}

namespace {

// The ICCCM state the window manager gave a window: 1 normal, 3 iconic, 0 withdrawn (none).
quint32 enhanceWmState(quint32 w)
{
    const QList<quint32> s = platform::lnx::X11Connection::shared()->cardinals(w, "WM_STATE", "WM_STATE");
    return s.isEmpty() ? 0 : s.first();
}

bool enhanceMapped(quint32 w)
{
    xcb_connection_t* c = platform::lnx::X11Connection::shared()->xcb();
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return mapped;
}

// Ordered out, and still so a moment later (nothing shows it again behind the pill's back).
bool enhanceOrderedOut(quint32 w)
{
    if (!x11test::waitFor([w] { return !enhanceMapped(w) && enhanceWmState(w) != 1; }, 5000))
        return false;
    x11test::pause(600);
    return !enhanceMapped(w) && enhanceWmState(w) != 1;
}

// The whole screen as a person sees it, kept with the window tests' screenshots.
void enhanceScreenShot(const char* name)
{
    const QString path
        = testshots::folder(QDir::temp().filePath("zephle-enhance-x11")) + u'/' + QLatin1String(name) + ".png";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
}

} // namespace

// In the real app, with its dock: the dock's own handling of a click on one of our windows
// (bringing it front a moment later) must not show a window the click just folded.
TEST_F(EnhanceX11, FoldOrdersTheWindowOutAndThePillBringsItBackWhereItWas)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    env.insert("ZEPHLE_LOG", box.filePath("app.log"));
    auto app = x11test::launchApp(env, {"--enhance"});
    const qint64 pid = app->processId();
    std::optional<x11test::ShownWindow> shown;
    ASSERT_TRUE(x11test::waitFor([&] { return (shown = x11test::appWindow(pid, "Enhance")).has_value(); }));
    const quint32 id = shown->id;
    ASSERT_TRUE(x11test::waitFor([&] { return enhanceMapped(id) && enhanceWmState(id) == 1; }));
    x11test::pause(800);
    const QRect placed = x11test::appWindow(pid, "Enhance")->client;

    // Each way of folding: the Fold button at the top right of the content (8 in from the
    // right, 4 down, 26 by 22), and the window manager's minimise.
    const std::function<void()> folds[] = {
        [&] { x11test::click(QPoint(placed.right() - 8 - 13, placed.top() + 4 + 11)); },
        [&] {
            // ICCCM's request to iconify, as a task bar or the title bar's button sends it.
            platform::lnx::X11Connection::shared()->sendClientMessage(id, "WM_CHANGE_STATE", {3});
            platform::lnx::X11Connection::shared()->flush();
        },
    };
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "the Fold button" : "the window manager's minimise");
        folds[way]();
        std::optional<x11test::ShownWindow> pill;
        ASSERT_TRUE(x11test::waitFor(
            [&] { return (pill = x11test::appWindow(pid, "Enhance pill")) && enhanceMapped(pill->id); }, 10000))
            << x11test::appTitles(pid).join(", ").toStdString();
        EXPECT_TRUE(enhanceOrderedOut(id)) << "WM_STATE " << enhanceWmState(id) << ", mapped " << enhanceMapped(id);
        EXPECT_EQ(enhanceWmState(pill->id), 1u) << "only the pill shows";
        if (way == 0)
            enhanceScreenShot("enhance_x11_folded");

        // A click on the pill: the window again, where it was, and the pill gone.
        x11test::pause(300);
        pill = x11test::appWindow(pid, "Enhance pill");
        ASSERT_TRUE(pill);
        x11test::click(pill->client.center());
        ASSERT_TRUE(x11test::waitFor([&] { return enhanceMapped(id) && enhanceWmState(id) == 1; }, 10000));
        EXPECT_TRUE(x11test::waitFor([&] { return !enhanceMapped(pill->id); }, 5000));
        x11test::pause(800);
        const auto back = x11test::appWindow(pid, "Enhance");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->client, placed) << "unfolded where it was";
        EXPECT_TRUE(enhanceMapped(id));
        if (way == 0)
            enhanceScreenShot("enhance_x11_unfolded");
    }
    x11test::stopApp(*app);
}

// A click on one of our ordinary windows raises it, as the window manager does, and Enhance
// still floats above it.
TEST_F(EnhanceX11, TheWindowFloatsAboveOurOwnOrdinaryWindows)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    auto app = x11test::launchApp(env, {"--enhance"});
    const qint64 pid = app->processId();
    std::optional<x11test::ShownWindow> enhance;
    ASSERT_TRUE(x11test::waitFor([&] { return (enhance = x11test::appWindow(pid, "Enhance")).has_value(); }));
    ASSERT_TRUE(x11test::waitFor([&] { return enhanceMapped(enhance->id); }));
    x11test::pause(1000);
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    int ordinary = 0;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(w) != pid || w == enhance->id || !enhanceMapped(w) || x11test::hasState(w, "_NET_WM_STATE_ABOVE"))
            continue;
        ++ordinary;
        x->sendClientMessage(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        x->flush();
        ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == w; }, 5000)) << x->title(w).toStdString();
        x11test::pause(500);
        const QList<quint32> order = x11test::stacking();
        EXPECT_GT(order.indexOf(x11test::topLevelOf(enhance->id)), order.indexOf(x11test::topLevelOf(w)))
            << "Enhance above " << x->title(w).toStdString();
    }
    EXPECT_GT(ordinary, 0) << "the app shows ordinary windows beside Enhance";
    EXPECT_TRUE(x11test::hasState(enhance->id, "_NET_WM_STATE_ABOVE"));
    x11test::stopApp(*app);
}

TEST_F(EnhanceX11, TheOrderCheckPassesUnderTheWindowManager)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    auto app = x11test::launchApp(env, {"--order-check"});
    ASSERT_TRUE(app->waitForFinished(60000));
    const QByteArray out = app->readAllStandardOutput();
    // Every line holds: the check's own status says so.
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0) << out.constData();
    EXPECT_FALSE(out.contains("FAIL")) << out.constData();
    EXPECT_TRUE(out.contains("PASS Enhance opens above the dock  (Enhance level 3, dock 3)\n")) << out.constData();
    EXPECT_TRUE(out.contains("PASS a click on the dock: the dock above Enhance")) << out.constData();
    EXPECT_TRUE(out.contains("PASS a click or drag on Enhance: Enhance above the dock")) << out.constData();
}

TEST_F(EnhanceX11, TheWindowWearsTheWindowManagersFrameAndComesBackWhereItWasLeft)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    env.insert("ZEPHLE_LOG", box.filePath("app.log"));
    const auto launch = [&] { return x11test::launchApp(env, {"--enhance"}); };
    const auto stop = [](QProcess& p) { x11test::stopApp(p); };

    std::optional<x11test::ShownWindow> first;
    QRect moved;
    {
        auto app = launch();
        ASSERT_TRUE(x11test::waitFor(
            [&] { return (first = x11test::appWindow(app->processId(), "Enhance")).has_value(); }, x11test::startMs))
            << "--enhance opens the window";
        first = x11test::settled([&] { return x11test::appWindow(app->processId(), "Enhance"); });
        ASSERT_TRUE(first);
        // The window manager's title bar above the client area: no title bar of our own.
        const int titleBar = first->client.top() - first->frame.top();
        EXPECT_GT(titleBar, 10) << "framed by the window manager";
        // Moved by that title bar, 120 across (left, or right where the screen's edge is nearer
        // than that) and 70 up, staying whole on the screen.
        const QPoint by(first->frame.left() >= 120 ? -120 : 120, -70);
        const QPoint grip(first->frame.center().x(), first->frame.top() + titleBar / 2);
        enhanceDrag(grip, grip + by);
        ASSERT_TRUE(x11test::waitFor(
            [&] {
                const auto now = x11test::appWindow(app->processId(), "Enhance");
                return now && now->client.topLeft() == first->client.topLeft() + by;
            },
            20000))
            << "the window follows its title bar";
        moved = x11test::appWindow(app->processId(), "Enhance")->client;
        x11test::pause(300);
        stop(*app);
    }
    auto again = launch();
    std::optional<x11test::ShownWindow> second;
    ASSERT_TRUE(x11test::waitFor(
        [&] { return (second = x11test::appWindow(again->processId(), "Enhance")).has_value(); }, x11test::startMs));
    // It may first show elsewhere and be put back a moment later; where it then stays counts.
    x11test::waitFor([&] {
        second = x11test::appWindow(again->processId(), "Enhance");
        return second && second->client.topLeft() == moved.topLeft();
    });
    second = x11test::settled([&] { return x11test::appWindow(again->processId(), "Enhance"); });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->client.topLeft(), moved.topLeft()) << "where it was left, not its first place";
    EXPECT_NE(second->client.topLeft(), first->client.topLeft());
    stop(*again);
}

// Opened the first time, the window stands in the middle of the screen's free area, as a new
// window opens, when the dock and its icon are clear of it there: not in the middle of the room
// beside them.
// "zephle --settings voice" handed to the running app while the Enhance window is open: the
// window just asked for comes in front of Enhance, and goes back to the normal layer once the
// keyboard leaves it, so Enhance floats over it again.
TEST_F(EnhanceX11, SettingsAskedForWhileEnhanceIsOpenComesInFrontOfIt)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    auto app = x11test::launchApp(env, {"--enhance"});
    const qint64 pid = app->processId();
    std::optional<x11test::ShownWindow> enhance;
    ASSERT_TRUE(
        x11test::waitFor([&] { return (enhance = x11test::appWindow(pid, "Enhance")) && enhanceMapped(enhance->id); },
                         x11test::startMs));
    x11test::pause(1000);
    auto second = x11test::launchApp(env, {"--settings", "voice"});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    const auto settingsWindow = [&]() -> std::optional<x11test::ShownWindow> {
        for (const QString& title : x11test::appTitles(pid))
            if (title.endsWith(" Settings"))
                return x11test::appWindow(pid, title);
        return std::nullopt;
    };
    std::optional<x11test::ShownWindow> settings;
    ASSERT_TRUE(x11test::waitFor([&] { return (settings = settingsWindow()) && enhanceMapped(settings->id); }));
    const auto inFront = [](quint32 a, quint32 b) {
        const QList<quint32> order = x11test::stacking();
        return order.indexOf(x11test::topLevelOf(a)) > order.indexOf(x11test::topLevelOf(b));
    };
    EXPECT_TRUE(x11test::waitFor([&] { return inFront(settings->id, enhance->id); })) << "Settings in front of Enhance";
    x11test::pause(500);
    EXPECT_TRUE(inFront(settings->id, enhance->id)) << "and it stays there";
    enhanceScreenShot("enhance_x11_settings_asked");
    // The keyboard goes to Enhance: Settings is an ordinary window again, under it.
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    x->sendClientMessage(enhance->id, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    x->flush();
    ASSERT_TRUE(x11test::waitFor([&] { return x11test::activeWindow() == enhance->id; }, 5000));
    EXPECT_TRUE(x11test::waitFor([&] { return !x11test::hasState(settings->id, "_NET_WM_STATE_ABOVE"); }))
        << "Settings back in the normal layer";
    EXPECT_TRUE(x11test::waitFor([&] { return inFront(enhance->id, settings->id); })) << "Enhance over it again";
    x11test::stopApp(*app);
}

TEST_F(EnhanceX11Wide, TheFirstPlaceIsTheMiddleOfTheScreenWhereTheDockLeavesItClear)
{
    const std::optional<QRect> screen = x11test::rootRect(platform::lnx::X11Connection::shared()->root());
    if (!screen || screen->width() != 1600 || screen->height() != 1000)
        GTEST_SKIP() << "needs a 1600 x 1000 screen (CTest's enhance_wide_x11)";
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    x11test::firstStartAnswered(box.filePath("home"));
    auto app = x11test::launchApp(env, {"--enhance"});
    const qint64 pid = app->processId();
    std::optional<x11test::ShownWindow> enhance, dock;
    ASSERT_TRUE(x11test::waitFor([&] {
        return (enhance = x11test::appWindow(pid, "Enhance")) && (dock = x11test::appWindow(pid, "Dock"))
               && enhanceMapped(enhance->id) && enhanceMapped(dock->id);
    }));
    enhance = x11test::settled([&] { return x11test::appWindow(pid, "Enhance"); });
    dock = x11test::appWindow(pid, "Dock");
    ASSERT_TRUE(enhance && dock);
    const QRect area = x11test::workArea();
    ASSERT_FALSE(area.isEmpty());
    enhanceScreenShot("enhance_x11_first_place");
    const QString where = QStringLiteral("Enhance %1,%2 %3x%4, dock %5,%6 %7x%8, area %9x%10")
                              .arg(enhance->frame.x())
                              .arg(enhance->frame.y())
                              .arg(enhance->frame.width())
                              .arg(enhance->frame.height())
                              .arg(dock->frame.x())
                              .arg(dock->frame.y())
                              .arg(dock->frame.width())
                              .arg(dock->frame.height())
                              .arg(area.width())
                              .arg(area.height());
    // The middle of the area, with the window's own frame around it.
    QRect middle(QPoint(0, 0), enhance->frame.size());
    middle.moveCenter(area.center());
    ASSERT_FALSE(middle.intersects(dock->frame)) << "this screen's dock stands in the middle: " << where.toStdString();
    // Within what the frame the window manager adds may differ from the one allowed for.
    EXPECT_LE(std::abs(enhance->frame.center().x() - area.center().x()), 8) << where.toStdString();
    EXPECT_LE(std::abs(enhance->frame.center().y() - area.center().y()), 8) << where.toStdString();
    EXPECT_FALSE(enhance->frame.intersects(dock->frame)) << where.toStdString();
    x11test::stopApp(*app);
}

TEST_F(EnhanceX11Scale2, TheFirstPlaceFitsTheFreeAreaBesideTheDock)
{
    const std::optional<QRect> screen = x11test::rootRect(platform::lnx::X11Connection::shared()->root());
    if (!screen || screen->width() != 1600 || screen->height() != 1000)
        GTEST_SKIP() << "needs a 1600 x 1000 screen (CTest's enhance_scale2_x11)";
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    env.insert("QT_SCALE_FACTOR", "2");
    // No prerequisite alert and no welcome, which the dock would give way to on this small screen.
    x11test::firstStartAnswered(box.filePath("home"));
    auto app = x11test::launchApp(env, {"--enhance"});
    const qint64 pid = app->processId();
    std::optional<x11test::ShownWindow> enhance, dock;
    ASSERT_TRUE(x11test::waitFor([&] {
        return (enhance = x11test::appWindow(pid, "Enhance")) && (dock = x11test::appWindow(pid, "Dock"))
               && enhanceMapped(enhance->id) && enhanceMapped(dock->id);
    }));
    x11test::pause(1000);
    enhance = x11test::appWindow(pid, "Enhance");
    dock = x11test::appWindow(pid, "Dock");
    ASSERT_TRUE(enhance && dock);
    const QRect area = x11test::workArea();
    ASSERT_FALSE(area.isEmpty());
    enhanceScreenShot("enhance_x11_scale2");
    EXPECT_TRUE(area.contains(enhance->frame)) << "frame " << enhance->frame.x() << "," << enhance->frame.y() << " "
                                               << enhance->frame.width() << "x" << enhance->frame.height();
    // The title bar within reach. Beside the dock there are 528 points, short of the content's
    // least width (560): the window goes as narrow as that room, which its content lays out in,
    // so the dock covers none of it (Copy and Send at the bottom right, Fold and Recent at the
    // top right), not even when a click on the dock raises the dock.
    const QString dockAt = QStringLiteral("dock %1,%2 %3x%4")
                               .arg(dock->frame.x())
                               .arg(dock->frame.y())
                               .arg(dock->frame.width())
                               .arg(dock->frame.height());
    EXPECT_GE(enhance->frame.top(), area.top());
    EXPECT_EQ(enhance->frame.left(), area.left());
    EXPECT_FALSE(enhance->frame.intersects(dock->frame)) << dockAt.toStdString();
    const QList<quint32> order = x11test::stacking();
    EXPECT_GT(order.indexOf(x11test::topLevelOf(enhance->id)), order.indexOf(x11test::topLevelOf(dock->id)))
        << "Enhance above the dock";
    if (const auto icon = x11test::appWindow(pid, "Floating icon"); icon && enhanceMapped(icon->id)) {
        EXPECT_FALSE(enhance->frame.intersects(icon->frame));
    }
    // As wide as the room beside the dock allows, and as high as the content's least height.
    EXPECT_GE(enhance->frame.right(), dock->frame.left() - 2 * 8) << dockAt.toStdString();
    EXPECT_GE(enhance->client.height(), 2 * 380);
    // A click on a bare part of the dock (right of its "Agents" heading) brings the dock to the
    // front; whatever of ours then stands above Enhance covers none of its buttons' row.
    x11test::click(QPoint(dock->frame.right() - 2 * 30, dock->frame.top() + 2 * 170));
    x11test::pause(1500);
    enhanceScreenShot("enhance_x11_scale2_dock_clicked");
    const std::optional<x11test::ShownWindow> after = x11test::appWindow(pid, "Enhance");
    ASSERT_TRUE(after && enhanceMapped(after->id));
    const QRect buttons(after->client.left(), after->client.bottom() - 2 * 56, after->client.width(), 2 * 56);
    const QList<quint32> now = x11test::stacking();
    const qsizetype enhanceAt = now.indexOf(x11test::topLevelOf(after->id));
    for (const QString& title : x11test::appTitles(pid)) {
        const std::optional<x11test::ShownWindow> w = x11test::appWindow(pid, title);
        if (!w || w->id == after->id || !enhanceMapped(w->id) || now.indexOf(x11test::topLevelOf(w->id)) < enhanceAt)
            continue;
        EXPECT_FALSE(w->frame.intersects(buttons)) << title.toStdString() << " over the Copy and Send row";
    }
    x11test::stopApp(*app);
}
