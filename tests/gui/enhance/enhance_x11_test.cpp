// The Enhance window on a real X display with a window manager: folded, dragging the pill by
// real pointer input and a capture joining it leave the keyboard with the other X client in
// front, which keeps typing into its field; open, the window wears the window manager's own
// frame and comes back where it was left across two launches of the app. CTest's enhance_x11
// runs these under xvfb-run with openbox; elsewhere they skip.
#include "base/enhance/enhance_model.h"
#include "gui/enhance/enhance_window.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/linux/x11_connection.h"
#include "support/x11_app.h"
#include "support/x11_session.h"

#include "support/pictures.h"
#include "support/test_paths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {
class EnhanceX11 : public x11test::Test {};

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
    x11test::pause(300);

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

TEST_F(EnhanceX11, TheWindowWearsTheWindowManagersFrameAndComesBackWhereItWasLeft)
{
    QTemporaryDir box;
    QProcessEnvironment env = x11test::appEnvironment(box.filePath("home"), box.filePath("run"));
    env.insert("ZEPHLE_LOG", box.filePath("app.log"));
    const auto launch = [&] { return x11test::launchApp(env, {"--enhance"}); };
    const auto stop = [](QProcess& p) { x11test::stopApp(p); };

    std::optional<x11test::ShownWindow> first;
    QRect moved;
    {
        auto app = launch();
        ASSERT_TRUE(x11test::waitFor(
            [&] { return (first = x11test::appWindow(app->processId(), "Enhance")).has_value(); }, 20000))
            << "--enhance opens the window";
        x11test::pause(800);
        first = x11test::appWindow(app->processId(), "Enhance");
        ASSERT_TRUE(first);
        // The window manager's title bar above the client area: no title bar of our own.
        const int titleBar = first->client.top() - first->frame.top();
        EXPECT_GT(titleBar, 10) << "framed by the window manager";
        // Moved by that title bar, 120 left and 70 up.
        const QPoint grip(first->frame.center().x(), first->frame.top() + titleBar / 2);
        enhanceDrag(grip, grip + QPoint(-120, -70));
        ASSERT_TRUE(x11test::waitFor(
            [&] {
                const auto now = x11test::appWindow(app->processId(), "Enhance");
                return now && now->client.topLeft() == first->client.topLeft() + QPoint(-120, -70);
            },
            5000))
            << "the window follows its title bar";
        moved = x11test::appWindow(app->processId(), "Enhance")->client;
        x11test::pause(300);
        stop(*app);
    }
    auto again = launch();
    std::optional<x11test::ShownWindow> second;
    ASSERT_TRUE(x11test::waitFor(
        [&] { return (second = x11test::appWindow(again->processId(), "Enhance")).has_value(); }, 20000));
    x11test::pause(800);
    second = x11test::appWindow(again->processId(), "Enhance");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->client.topLeft(), moved.topLeft()) << "where it was left, not its first place";
    EXPECT_NE(second->client.topLeft(), first->client.topLeft());
    stop(*again);
}
