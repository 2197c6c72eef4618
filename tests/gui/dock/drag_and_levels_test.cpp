// Dragging the icon and the dock, telling a click from a drag, and the levels of our windows.
#include "gui/dock/overlay_rig.h"

#include "base/dock/drag_handle.h"
#include "platform/windows.h"

#include <QWidget>

using platform::NsPoint;
using platform::NsRect;

// The limit is a straight-line distance of 3 points from the first changed() to the release, and
// exactly 3 already counts as a drag. The diagonal case moves 2.05 each way, about 2.9 in all, so
// it is a click although the two moves add up to 4.1.
TEST(DragHandle, APressThatBarelyMovesIsAClick)
{
    const struct {
        const char* name;
        NsPoint release;
        bool click;
    } cases[] = {
        {"no movement", {1000, 500}, true},
        {"2 points", {1002, 500}, true},
        {"2.9 points diagonally", {1002.05, 502.05}, true},
        {"3 points", {1003, 500}, false},
        {"far", {700, 300}, false},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, since a drag stores an anchor that would spoil the next
        // case's check that nothing is stored.
        OverlayRig rig;
        Overlay& o = rig.make();
        const NsRect icon = rig.iconFrame();
        int taps = 0;
        DragHandle handle(o, true, [&] { ++taps; });
        handle.changed({1000, 500});
        handle.changed(c.release);
        EXPECT_FALSE(rig.stored("overlayAnchor")) << c.name << ": nothing is stored during a drag";
        handle.ended(c.release);
        EXPECT_EQ(taps, c.click ? 1 : 0) << c.name;
        // Click or drag, the release must clear the start, or the next press would be measured
        // from the old one.
        EXPECT_FALSE(o.dragStart()) << c.name;
        if (c.click) {
            EXPECT_EQ(rig.iconFrame(), icon) << c.name;
            EXPECT_FALSE(rig.stored("overlayAnchor")) << c.name;
        } else {
            // The icon follows the pointer sideways until its right edge meets the screen's at
            // 1440. In the "far" case the pointer goes from 1000 to 700, so the edge ends 300
            // points further left.
            EXPECT_EQ(rig.iconFrame().maxX(), std::min(1440.0, icon.maxX() + c.release.x - 1000)) << c.name;
            EXPECT_TRUE(rig.stored("overlayAnchor")) << c.name;
        }
    }
}

TEST(DragHandle, TheIconsClickTogglesTheDockAndTheIconStays)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    const NsRect icon = rig.iconFrame();
    DragHandle handle(o, true, [&o] { o.toggle(); });
    handle.changed({1400, 430});
    handle.ended({1400, 430});
    EXPECT_FALSE(o.expanded());
    // The same handle serves a second press. Its release is about 1.4 points away, still a click,
    // so the dock opens again.
    handle.changed({1400, 430});
    handle.ended({1401, 431});
    EXPECT_TRUE(o.expanded());
    EXPECT_EQ(rig.iconFrame(), icon);
}

TEST(DragHandle, AnIconDraggedPartlyOffTheScreenStaysInsideAndItsCornerIsStoredNext)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    DragHandle handle(o, true, {});
    handle.changed({1400, 430});
    handle.changed({1500, 430});
    EXPECT_EQ(rig.iconFrame().maxX(), 1440) << "the panel stays inside while dragging";
    // The pointer went 100 points right, so the stored 1532 is the unclamped place of a right edge
    // that began at 1432. The height is unchanged because the pointer stayed at 430.
    handle.ended({1500, 430});
    // The dragged place itself is stored at the release; the next placement stores the corner.
    EXPECT_EQ(rig.stored("overlayAnchor"), QStringLiteral("{1532, 459.5}"));
    o.relayout();
    EXPECT_EQ(rig.stored("overlayAnchor"), QStringLiteral("{1440, 459.5}"));
}

// Without a changed() there is no start to measure from, so the release must not pass for a click
// of zero distance.
TEST(DragHandle, AnEndWithoutAStartDoesNothing)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    int taps = 0;
    DragHandle handle(o, false, [&] { ++taps; });
    handle.ended({5, 5});
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(rig.stored("overlay.pinOffset"));
}

namespace {
// An ordinary titled window of this application.
struct Ordinary {
    QWidget widget;
    explicit Ordinary(const QString& title)
    {
        widget.setWindowTitle(title);
        widget.resize(300, 200);
        // Showing the widget creates its native window; before that windowHandle() would return
        // null.
        widget.show();
    }
    QWindow* window() { return widget.windowHandle(); }
};
} // namespace

TEST(WindowLevels, OurWindowsFloatWhileActiveAndDropBackAfter)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    platform::OwnWindows& own = rig.desktop->ownWindows();
    Ordinary settings(QStringLiteral("Settings"));
    Ordinary own3(QStringLiteral("Already floating"));
    // Raised before the overlay looks, so the overlay must not count this window among those it
    // lifted itself.
    own.setLevel(own3.window(), platform::WindowLevel::floating);
    // Never shown, so it has no native window; settleLevel() has to get past it.
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Hidden"));

    o.setActiveForCheck(true);
    // The rig's overlay has no observers, so the test applies each change of the active state
    // itself.
    o.settleLevel();
    EXPECT_EQ(own.level(settings.window()), platform::WindowLevel::floating);
    EXPECT_TRUE(o.isRaised(settings.window()));
    EXPECT_FALSE(o.isRaised(own3.window()));
    EXPECT_EQ(own.level(o.panel()->window()), platform::WindowLevel::floating);
    EXPECT_EQ(own.level(o.iconPanel()->window()), platform::WindowLevel::floating);

    o.setActiveForCheck(false);
    o.settleLevel();
    EXPECT_EQ(own.level(settings.window()), platform::WindowLevel::normal);
    EXPECT_FALSE(o.isRaised(settings.window()));
    EXPECT_EQ(own.level(own3.window()), platform::WindowLevel::floating) << "never lowered: it was never lifted";
    // The dock's own panel keeps floating when the app is inactive, unlike the windows lifted
    // along with it.
    EXPECT_EQ(own.level(o.panel()->window()), platform::WindowLevel::floating);
}

// touched() takes effect at once, while became() is ignored shortly after a touch on the dock. The
// cases put the limit somewhere between 100 and 600 ms.
TEST(WindowLevels, AWindowMadeKeyByADockClickDoesNotTakeTheFront)
{
    const struct {
        const char* name;
        qint64 afterMs;
        bool becomesLast;
    } cases[] = {{"0.1 s after the click", 100, false}, {"0.6 s after", 600, true}};
    for (const auto& c : cases) {
        OverlayRig rig;
        Overlay& o = rig.make();
        o.setActiveForCheck(true);
        Ordinary enhance(QStringLiteral("Enhance"));
        o.touched(enhance.window());
        EXPECT_EQ(o.touchedLast(), enhance.window()) << c.name;
        o.touched(o.panel()->window());
        EXPECT_EQ(o.touchedLast(), o.panel()->window()) << c.name;
        rig.clock.advance(c.afterMs);
        o.became(enhance.window());
        EXPECT_EQ(o.touchedLast() == enhance.window(), c.becomesLast) << c.name;
    }
}

TEST(WindowLevels, ClosingTheDockGivesTheKeyboardBack)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    // The click comes while we are inactive and Claude is in front, so Claude is what gets
    // remembered.
    o.setActiveForCheck(false);
    o.dockClicked();
    ASSERT_TRUE(o.focusBefore());
    EXPECT_EQ(o.focusBefore()->pid, OverlayRig::claudePid);

    // Another app comes forward meanwhile; closing the dock while active hands Claude the front.
    rig.sim->activateSelf();
    o.setActiveForCheck(true);
    o.toggle();
    // The simulated desktop's delays run on this scheduler, so work already due gets its turn
    // before the front app is checked.
    rig.advance(0);
    EXPECT_FALSE(o.expanded());
    EXPECT_EQ(rig.sim->frontmostPid(), OverlayRig::claudePid);
    // The remembered app is used up by one closing, which is why the next part needs the fallback.
    EXPECT_FALSE(o.focusBefore());

    // With nothing remembered, the last other app.
    rig.sim->activateSelf();
    // The overlay reads this through a callback, so setting it after make() still counts.
    rig.lastOther = rig.sim->app(OverlayRig::claudePid)->running();
    // The dock is closed here: the first toggle opens it, and the second is the closing under
    // test.
    o.toggle();
    o.toggle();
    rig.advance(0);
    EXPECT_EQ(rig.sim->frontmostPid(), OverlayRig::claudePid);
}
