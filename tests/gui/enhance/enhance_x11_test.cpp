// The folded Enhance window on a real X display with a window manager: dragging the pill by
// real pointer input moves it and leaves the keyboard with the other X client in front, which
// keeps typing into its field. CTest's enhance_x11 runs it under xvfb-run with openbox;
// elsewhere it skips.
#include "base/enhance/enhance_model.h"
#include "gui/enhance/enhance_window.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/linux/x11_connection.h"
#include "support/x11_app.h"
#include "support/x11_session.h"

#include <QWidget>
#include <QWindow>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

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

    EnhanceWindow::open();
    EnhanceWindow::window()->close();
    Enhance::model().setShots({});
    if (saved)
        defaults.set("enhance.pill", *saved);
    else
        defaults.remove("enhance.pill");
}
