// Filling real windows offscreen, and the fill button over them.
#include "look_env.h"

#include "base/look/window_fill.h"
#include "gui/look/fill_button.h"
#include "gui/look/window_fill_view.h"
#include "platform/geometry.h"

#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {
// Window geometry reaches widgets through the event loop.
void settle() { QCoreApplication::processEvents(); }

// Events are drained before returning, because the tests read windowHandle() and its screen
// straight away. The caller owns the widget, and letting go of it destroys the native window too.
std::unique_ptr<QWidget> shownWindow(QRect geometry)
{
    auto w = std::make_unique<QWidget>();
    w->setGeometry(geometry);
    w->show();
    settle();
    return w;
}
} // namespace

TEST_F(LookTest, FillingAWindowCoversTheScreenAndTogglesBack)
{
    auto w = shownWindow({40, 60, 300, 200});
    QWindow* handle = w->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QRect available = handle->screen()->availableGeometry();

    EXPECT_FALSE(WindowFillView::isFilled(handle));
    // The false asks for no animation, so a single settle() is enough before the frames are
    // compared.
    WindowFillView::toggle(handle, false);
    settle();
    EXPECT_TRUE(WindowFillView::isFilled(handle));
    // The native window and the widget are compared separately, since the widget learns its new
    // geometry from events and could lag behind the handle.
    EXPECT_EQ(handle->frameGeometry(), available);
    EXPECT_EQ(w->frameGeometry(), available);
    WindowFillView::toggle(handle, false);
    settle();
    EXPECT_FALSE(WindowFillView::isFilled(handle));
    EXPECT_EQ(w->geometry(), QRect(40, 60, 300, 200));
}

TEST_F(LookTest, TwoWindowsReturnToTheirOwnFramesAndTheOverlayIsKeptClear)
{
    auto a = shownWindow({10, 10, 200, 150});
    auto b = shownWindow({100, 120, 320, 240});
    // QRect::right() is left + width - 1, so the overlay below needs the + 1 to touch the real
    // edge: on a screen 1000 points wide starting at 0, right() is 999 and the overlay starts at
    // 900.
    const QRect available = a->windowHandle()->screen()->availableGeometry();
    const QRectF primary = platform::primaryGeometry();
    // An overlay panel on the right, 100 points wide.
    const platform::NsRect overlay
        = platform::nsFromQt(QRectF(available.right() + 1 - 100, available.top(), 100, 200), primary);
    // The overlay provider is set on WindowFill itself, not on one window, so both windows see it.
    // It holds its own copy of the rectangle, and it must be cleared at the end or later tests
    // would fill to a narrower width.
    WindowFill::setOverlayFrame([overlay] { return std::optional(overlay); });

    WindowFillView::toggle(a->windowHandle(), false);
    WindowFillView::toggle(b->windowHandle(), false);
    settle();
    // The filled width stops 8 points short of the 100-point overlay but never falls under 600:
    // 1000 available gives 892, while 650 would give 542 and so becomes 600.
    const int expectedWidth = std::max(600, available.width() - 100 - 8);
    const QRect filled(available.left(), available.top(), expectedWidth, available.height());
    EXPECT_EQ(a->frameGeometry(), filled);
    EXPECT_EQ(b->frameGeometry(), filled);
    WindowFillView::toggle(a->windowHandle(), false);
    WindowFillView::toggle(b->windowHandle(), false);
    settle();
    EXPECT_EQ(a->geometry(), QRect(10, 10, 200, 150));
    EXPECT_EQ(b->geometry(), QRect(100, 120, 320, 240));
    WindowFill::setOverlayFrame({});
}

TEST_F(LookTest, ADestroyedWindowsFrameIsDroppedAndANewWindowStartsUnfilled)
{
    // The saved frames live in a shared object that other tests use as well, so the counts are
    // compared with this starting value and not with zero.
    const qsizetype before = WindowFill::shared().saved();
    auto old = shownWindow({20, 20, 200, 200});
    WindowFillView::toggle(old->windowHandle(), false);
    EXPECT_EQ(WindowFill::shared().saved(), before + 1);
    // The id has to be read while the window is alive, as it is compared with those of later
    // windows after this one is gone.
    const WindowFill::WindowId oldId = WindowFillView::idOf(old->windowHandle());
    // No events are processed between the reset and the next check, so the saved frame must be
    // dropped during destruction itself.
    old.reset();
    EXPECT_EQ(WindowFill::shared().saved(), before);

    // However the allocator places it, the next window has its own identity.
    for (int i = 0; i < 8; ++i) {
        // Each window is destroyed at the end of its round while still filled, so the final count
        // also proves that eight more saved frames were dropped.
        auto fresh = shownWindow({20, 20, 200, 200});
        EXPECT_FALSE(WindowFillView::isFilled(fresh->windowHandle()));
        EXPECT_NE(WindowFillView::idOf(fresh->windowHandle()), oldId);
        WindowFillView::toggle(fresh->windowHandle(), false);
        settle();
        EXPECT_NE(fresh->geometry(), QRect(20, 20, 200, 200));
    }
    EXPECT_EQ(WindowFill::shared().saved(), before);
}

TEST_F(LookTest, FillButtonTogglesTheTargetAndTurnsItsArrows)
{
    auto w = shownWindow({30, 30, 300, 200});
    FillButton button;
    button.setAnimated(false);
    QWindow* handle = w->windowHandle();
    // The button asks this function for its window. The captured handle stays valid because the
    // button, declared after the widget, is destroyed first.
    button.setTarget([handle] { return handle; });

    EXPECT_EQ(button.text(), QStringLiteral("Fill the screen"));
    EXPECT_EQ(button.shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F));
    EXPECT_EQ(FillButton::help(QStringLiteral("Zephle")),
              QStringLiteral("Fill the screen up to Zephle's dock (\u2303\u2318F); again to put it back"));
    EXPECT_EQ(button.symbolName(), QStringLiteral("arrow.down.left.and.arrow.up.right"));
    EXPECT_EQ(button.state().tick(), 0);

    button.click();
    // This is checked without settle(): the filled state and the symbol change within the click,
    // before the geometry events arrive.
    EXPECT_TRUE(WindowFillView::isFilled(handle));
    EXPECT_EQ(button.symbolName(), QStringLiteral("arrow.up.right.and.arrow.down.left"));
    EXPECT_EQ(button.state().tick(), 1);
    button.click();
    settle();
    EXPECT_FALSE(WindowFillView::isFilled(handle));
    EXPECT_EQ(w->geometry(), QRect(30, 30, 300, 200));
    EXPECT_EQ(button.state().tick(), 2);

    // No key window: nothing happens, the counter still moves.
    button.setTarget([] { return static_cast<QWindow*>(nullptr); });
    button.click();
    EXPECT_EQ(button.state().tick(), 3);
}

TEST_F(LookTest, AnimatedFillEndsOnTheTarget)
{
    auto w = shownWindow({50, 50, 240, 160});
    QWindow* handle = w->windowHandle();
    WindowFillView::toggle(handle, true);
    const QRect available = handle->screen()->availableGeometry();
    // The animation runs in real time, so the frame is polled for up to 3 seconds and not compared
    // after one settle().
    EXPECT_TRUE(QTest::qWaitFor([&] { return handle->frameGeometry() == available; }, 3000));
    WindowFillView::toggle(handle, false);
}
