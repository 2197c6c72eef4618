// The pinned dock follows the simulated Claude window, narrows it to make room and gives the
// width back; drags change its height or unpin it.
#include "gui/dock/overlay_rig.h"

#include "base/dock/drag_handle.h"
#include "base/foundation/point_text.h"

using platform::AxRect;
using platform::NsPoint;
using platform::NsRect;

namespace {
// The Claude window at x 40 from the top-left, 75 down, 1400 × 700: its right edge on the
// screen's, its top 100 points below the visible frame's (bottom-up: minY 125, maxY 825).
const QJsonArray wide{40, 75, 1400, 700};
} // namespace

TEST(Pinning, MakesRoomBesideTheWindowAndGivesItBack)
{
    OverlayRig rig(wide);
    Overlay& o = rig.make();
    const double dockWidth = o.panel()->contentSize().width();
    ASSERT_EQ(dockWidth, 200);
    o.setPinned(true);
    EXPECT_EQ(rig.defaults->object("overlay.pin"), QVariant(true));
    EXPECT_TRUE(rig.log.contains("dock pinned to Claude")) << rig.log.join('\n').toStdString();
    EXPECT_TRUE(rig.log.contains("make room: Claude 1400 \u2192 1192 pt")) << rig.log.join('\n').toStdString();
    // The AXSize set on the window: narrower by the dock and 8, its top-left corner kept.
    EXPECT_EQ(rig.claudeWindow(), (AxRect{40, 75, 1192, 700}));

    // The next step follows the narrowed window: the dock right of it, on the screen's edge.
    rig.advance(400);
    EXPECT_EQ(rig.dockFrame().maxX(), 1440);
    EXPECT_EQ(rig.dockFrame().minX(), 40 + 1192 + 8);
    // Pinned where it stood: its height kept beside the window.
    EXPECT_EQ(rig.dockFrame().maxY(), 453.5);

    o.setPinned(false);
    EXPECT_TRUE(rig.log.contains("make room: Claude back to 1400 pt")) << rig.log.join('\n').toStdString();
    EXPECT_EQ(rig.claudeWindow(), (AxRect{40, 75, 1400, 700}));
    // Following stopped: a moved window no longer moves the dock.
    const NsRect before = rig.dockFrame();
    rig.resizeClaude(1000, 600);
    rig.advance(2000);
    EXPECT_EQ(rig.dockFrame(), before);
}

// A Claude window whose place the desktop keeps to itself (a Wayland client's) is neither
// followed nor narrowed: the dock stays beside its icon, and the log says why once.
TEST(Pinning, AWindowWithoutAPlaceOnTheScreenIsNotFollowed)
{
    OverlayRig rig(wide);
    Overlay& o = rig.make();
    rig.sim->setPlacesOnScreen(OverlayRig::claudePid, false);
    const NsRect before = rig.dockFrame();
    o.setPinned(true);
    rig.advance(2000);
    EXPECT_EQ(rig.claudeWindow(), (AxRect{40, 75, 1400, 700})) << "the window was narrowed";
    EXPECT_EQ(rig.dockFrame(), before);
    EXPECT_EQ(
        rig.log.count("dock: this desktop gives no place on the screen for Claude's window; the dock stays beside "
                      "its icon"),
        1)
        << rig.log.join('\n').toStdString();
}

TEST(Pinning, WhatTheWindowAndTheSwitchesAllow)
{
    const struct {
        const char* name;
        QJsonArray frame;
        bool makeRoom;
        AxRect after;
        double dockMaxX, dockMaxY;
    } cases[] = {
        {"a window that would fall under 900 is not narrowed; the dock covers it, clamped",
         {500, 75, 940, 700},
         true,
         {500, 75, 940, 700},
         1440,
         753},
        {"make-room off: the default offset, 42 right and 72 below the top",
         {40, 75, 1000, 700},
         false,
         {40, 75, 1000, 700},
         1082,
         753},
        {"need of exactly 1 makes no room", {0, 75, 1233, 700}, true, {0, 75, 1233, 700}, 1441 - 1, 753},
        {"a dock taller than the window hangs from its top", {40, 75, 1000, 20}, false, {40, 75, 1000, 20}, 1082, 825},
    };
    for (const auto& c : cases) {
        // Pinned from the start, as a launch with the pin stored begins: the default offset.
        OverlayRig rig(c.frame, {{"overlay.pin", true}});
        if (!c.makeRoom)
            rig.off.insert(Feature::makeRoom);
        Overlay& o = rig.make();
        ASSERT_TRUE(o.pinned());
        o.startPin();
        rig.advance(400);
        EXPECT_EQ(rig.claudeWindow(), c.after) << c.name;
        EXPECT_EQ(rig.dockFrame().maxX(), c.dockMaxX) << c.name;
        EXPECT_EQ(rig.dockFrame().maxY(), c.dockMaxY) << c.name;
        EXPECT_FALSE(rig.log.join('\n').contains("make room")) << c.name;
    }
}

TEST(Pinning, AWindowTheUserResizedIsTheirs)
{
    OverlayRig rig(wide);
    Overlay& o = rig.make();
    o.setPinned(true);
    ASSERT_EQ(rig.claudeWindow().width, 1192);
    // Widened by 3 points: the claim is forgotten, then the window is narrowed again.
    rig.resizeClaude(1195, 700);
    rig.advance(400);
    EXPECT_FALSE(o.madeRoom());
    rig.advance(400);
    EXPECT_EQ(rig.claudeWindow().width, 1192);
    ASSERT_TRUE(o.madeRoom());
    EXPECT_EQ(o.madeRoom()->width, 1195);
    // Resized again by the user, then unpinned: the width is left as the user made it.
    rig.resizeClaude(1100, 700);
    o.setPinned(false);
    EXPECT_EQ(rig.claudeWindow().width, 1100);
    EXPECT_FALSE(rig.log.join('\n').contains("back to"));
}

TEST(Pinning, ClosingTheDockKeepsTheWindowNarrowAndTheOffsetRuleTakesOver)
{
    OverlayRig rig(wide);
    Overlay& o = rig.make();
    o.setPinned(true);
    rig.advance(400);
    o.toggle();
    rig.advance(400);
    EXPECT_EQ(rig.claudeWindow().width, 1192);
    EXPECT_FALSE(o.panel()->isVisible());
    EXPECT_EQ(o.anchor().x, 40 + 1192 + 42);
}

TEST(Pinning, AMinimizedOrMissingWindowLeavesTheDockWhereItIs)
{
    OverlayRig none(std::nullopt);
    Overlay& lone = none.make();
    const NsRect before = none.dockFrame();
    lone.setPinned(true);
    none.advance(2000);
    EXPECT_EQ(none.dockFrame(), before);
    EXPECT_FALSE(lone.claudeFrame());

    OverlayRig rig(wide);
    Overlay& o = rig.make();
    o.setPinned(true);
    rig.advance(400);
    const NsRect pinned = rig.dockFrame();
    const auto w = o.mainWindow(OverlayRig::claudePid);
    ASSERT_TRUE(w);
    rig.desktop->accessibility().setAttribute(*w, QStringLiteral("AXMinimized"), true);
    rig.resizeClaude(1000, 500);
    rig.advance(2000);
    EXPECT_EQ(rig.dockFrame(), pinned);
}

TEST(Pinning, DraggingUpAndDownKeepsItPinnedSidewaysUnpins)
{
    OverlayRig rig(wide);
    rig.off.insert(Feature::makeRoom);
    Overlay& o = rig.make();
    o.setPinned(true);
    rig.advance(400);
    const NsPoint start = o.anchor();

    // Up and down, less than 40 sideways: the height changes, the offset is stored at the end.
    DragHandle handle(o, false, [] { ADD_FAILURE() << "a drag is no click"; });
    handle.changed({1000, 500});
    handle.changed({1030, 400});
    EXPECT_TRUE(o.pinned());
    EXPECT_EQ(o.anchor(), (NsPoint{start.x, start.y - 100}));
    handle.ended({1030, 400});
    EXPECT_EQ(rig.stored("overlay.pinOffset"), QStringLiteral("{42, -471.5}"));

    // More than 40 sideways: unpinned, then it follows the pointer; its place stored at the end.
    handle.changed({1000, 500});
    handle.changed({941, 480});
    EXPECT_FALSE(o.pinned());
    EXPECT_TRUE(rig.log.contains("dock unpinned by a drag"));
    const NsRect loose = rig.dockFrame();
    handle.changed({841, 480});
    EXPECT_EQ(rig.dockFrame().maxX(), loose.maxX() - 100);
    handle.ended({841, 480});
    EXPECT_EQ(rig.stored("dock.anchor"), foundation::pointText(rig.dockFrame().maxX(), rig.dockFrame().maxY()));
    EXPECT_EQ(rig.defaults->object("overlay.pin"), QVariant(false));
}

TEST(Pinning, PinningKeepsTheDocksPresentHeight)
{
    OverlayRig rig(wide);
    rig.off.insert(Feature::makeRoom);
    Overlay& o = rig.make();
    o.moveTo({1300, 600});
    o.setPinned(true);
    EXPECT_EQ(o.pinOffset(), (NsPoint{42, 600 - 825}));
    EXPECT_EQ(rig.stored("overlay.pinOffset"), QStringLiteral("{42, -225}"));
    EXPECT_EQ(o.anchor(), (NsPoint{1440 + 42, 600}));
}
