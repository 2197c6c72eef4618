// The rules that place the floating icon and the dock.
#include "base/dock/dock_geometry.h"
#include "base/dock/dock_layout.h"

#include <gtest/gtest.h>

using platform::NsPoint;
using platform::NsRect;
using platform::ScreenInfo;

namespace {
// DockGeometry supplies the separate rules: tile size, clamping, choice of screen, artwork inset
// and first places. DockLayout::place combines such rules for the icon and the dock, and reports
// both the frames to show and whether a place has to be stored. Coordinates have y pointing up,
// and an anchor is the top-right corner of a panel, so a frame's origin is the anchor minus the
// panel's size. The screens built here are shared by the tests and never changed.
ScreenInfo screen(NsRect frame, NsRect visible)
{
    ScreenInfo s;
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}
// A 1440 × 900 screen under a 25-point menu bar, and a second one to its right.
const ScreenInfo primary = screen({0, 0, 1440, 900}, {0, 0, 1440, 875});
const ScreenInfo second = screen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080});
} // namespace

TEST(DockGeometry, TileSizeFromTheStoredValue)
{
    // Numbers are held within 16 to 128, both ends included. A value of another type counts as
    // absent and gives 64, even a text that reads as a number.
    const struct {
        const char* name;
        std::optional<QVariant> stored;
        double size;
    } cases[] = {
        {"absent", std::nullopt, 64},
        {"a double", QVariant(48.0), 48},
        {"an integer", QVariant(qint64(72)), 72},
        {"too large", QVariant(200.0), 128},
        {"exactly the largest", QVariant(128.0), 128},
        {"too small", QVariant(8.0), 16},
        {"exactly the smallest", QVariant(16.0), 16},
        {"a text", QVariant(QStringLiteral("48")), 64},
        {"a Boolean", QVariant(true), 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockGeometry::tileSize(c.stored), c.size) << c.name;
}

TEST(DockGeometry, ClampingAppliesTheLowerEdgeFirst)
{
    const NsRect v{0, 0, 1440, 875};
    // The frame starts at the anchor minus the size: 800 - 200 and 600 - 300 give the origin (600,
    // 300) of the first row.
    const struct {
        const char* name;
        double w, h;
        NsPoint anchor;
        NsRect frame;
    } cases[] = {
        {"inside", 200, 300, {800, 600}, {600, 300, 200, 300}},
        {"past the right and top", 200, 300, {1600, 1000}, {1240, 575, 200, 300}},
        {"past the left and bottom", 200, 300, {100, 100}, {0, 0, 200, 300}},
        {"wider than the area sticks out on the left", 1600, 300, {1500, 600}, {-160, 300, 1600, 300}},
        {"taller than the area sticks out at the bottom", 200, 1000, {800, 900}, {600, -125, 200, 1000}},
    };
    // The order of the two limits matters only for a panel larger than the area. At 1600 wide, x
    // starts at 1500 - 1600 = -100, is raised to 0 and then lowered to 1440 - 1600 = -160, so the
    // right edge stays on screen. The other order would end at 0 and push the right edge off.
    for (const auto& c : cases)
        EXPECT_EQ(DockGeometry::clamped(c.w, c.h, c.anchor, v), c.frame) << c.name;
}

TEST(DockGeometry, TheScreenOfAnAnchor)
{
    // The point (1440, 900) lies on the edge shared by both screens and must go to the left one; x
    // has to pass 1440 to reach the second.
    const QList<ScreenInfo> both{primary, second};
    const struct {
        const char* name;
        NsPoint anchor;
        NsRect visible;
    } cases[] = {
        {"inside the first", {700, 400}, primary.visibleFrame},
        {"the first's top-right corner", {1440, 900}, primary.visibleFrame},
        {"one point into the second", {1441, 400}, second.visibleFrame},
        {"the left edge of the first is outside it", {0, 400}, primary.visibleFrame},
        {"beyond every screen: the main one", {9000, 9000}, primary.visibleFrame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockGeometry::screenAt(c.anchor, both, primary), c.visible) << c.name;
    // The fallback is the main screen passed in, not the first in the list.
    EXPECT_EQ(DockGeometry::screenAt({9000, 9000}, both, second), second.visibleFrame);
    // With no screens and no main screen the answer is an empty rectangle at the origin.
    EXPECT_EQ(DockGeometry::screenAt({10, 10}, {}, std::nullopt), NsRect{});
}

TEST(DockGeometry, ArtworkInsetRoundsHalvesAway)
{
    // The results fit 100/1024 of the width, rounded. For 128 that is 12.5, which goes up to 13;
    // 5.12 gives exactly 0.5 and so 1, while 5.11 stays just below and gives 0.
    const struct {
        double width, inset;
    } cases[] = {{64, 6}, {128, 13}, {16, 2}, {48, 5}, {10.24, 1}, {5.12, 1}, {5.11, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DockGeometry::artworkInset(c.width), c.inset) << c.width;
}

TEST(DockGeometry, FirstPlaceBesideTheIcon)
{
    const NsRect v = primary.visibleFrame;
    // The place is the dock's top-right corner. For the 128-point icon the inset is 13, so x is
    // 1304 + 13 - 6 = 1311 and y is 400 + 128 - 13 = 515.
    const struct {
        const char* name;
        NsRect icon;
        double dockWidth;
        NsPoint place;
    } cases[] = {
        {"left of a 64-point icon: on its left edge", {1368, 445, 64, 64}, 200, {1368, 503}},
        {"left of a 128-point icon: 7 in", {1304, 400, 128, 128}, 200, {1311, 515}},
        {"near the left edge: right of the icon", {50, 445, 64, 64}, 200, {50 + 64 - 6 + 6 + 200, 503}},
        {"exactly fitting stays left", {200, 445, 64, 64}, 200, {200, 503}},
        {"one point short goes right", {199, 445, 64, 64}, 200, {199 + 64 + 200, 503}},
    };
    // The left side is kept while the dock's left edge is not below the area's. An x of 200 with a
    // 200-point dock leaves exactly 0 and fits; 199 would leave -1, so the dock goes right, its
    // width added because the place is its right edge.
    for (const auto& c : cases)
        EXPECT_EQ(DockGeometry::firstPlace(c.icon, c.dockWidth, v), c.place) << c.name;
}

TEST(DockGeometry, DefaultIconPlace)
{
    // The anchor is 8 in from the right edge, and its height is counted from the middle of the
    // visible area, 875 / 2 = 437.5. The extra brackets keep the macro from splitting the braces
    // at the comma.
    EXPECT_EQ(DockGeometry::defaultIconAnchor(primary.visibleFrame, false), (NsPoint{1432, 437.5 + 22}));
    EXPECT_EQ(DockGeometry::defaultIconAnchor(primary.visibleFrame, true), (NsPoint{1432, 437.5 - 148}));
    // Without a screen the same offsets are applied to an empty rectangle, so the result lies left
    // of the origin.
    EXPECT_EQ(DockGeometry::defaultIconAnchor(std::nullopt, false), (NsPoint{-8, 22}));
}

namespace {
// The common starting point: one screen, the icon at its default anchor, both panels measured and
// no saved dock place. Each case changes only what it is about.
DockLayout::In scene()
{
    DockLayout::In in;
    in.iconAnchor = {1432, 459.5};
    in.iconSize = 64;
    in.iconContent = QSizeF(64, 64);
    in.dockContent = QSizeF(200, 400);
    in.anchor = in.iconAnchor;
    in.screens = {primary};
    in.mainScreen = primary;
    return in;
}
} // namespace

TEST(DockLayout, PlacesTheIconAndTheDock)
{
    // An unset frame means that there is no panel to place. The two store flags tell the caller
    // whether to save, separately from the place that is returned.
    struct Case {
        const char* name;
        DockLayout::In in;
        std::optional<NsRect> icon;
        bool storeIcon;
        std::optional<NsRect> dock;
        std::optional<NsPoint> dockPlace;
        bool storeDock;
    };
    // Each call starts from a new scene, so a change can't leak into the next case.
    auto with = [](auto change) {
        DockLayout::In in = scene();
        change(in);
        return in;
    };
    // In the first row the icon's frame starts at 1432 - 64 = 1368 and 459.5 - 64 = 395.5. Beside
    // it the dock's place is (1368, 453.5), and taking off 200 by 400 gives the frame's origin
    // (1168, 53.5).
    const Case cases[] = {
        {"first open: beside the icon, place stored", scene(), NsRect{1368, 395.5, 64, 64}, false,
         NsRect{1168, 53.5, 200, 400}, NsPoint{1368, 453.5}, true},
        {"collapsed without a place: nothing saved", with([](auto& in) { in.expanded = false; }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{1232, 59.5, 200, 400}, std::nullopt, false},
        {"content not laid out: nothing saved", with([](auto& in) { in.dockContent = QSizeF(20, 400); }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{1412, 59.5, 20, 400}, std::nullopt, false},
        {"a saved place is used", with([](auto& in) {
             in.dockPlace = NsPoint{700, 800};
         }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{500, 400, 200, 400}, NsPoint{700, 800}, false},
        {"a saved place off every screen is brought in and saved", with([](auto& in) {
             // No screen holds this point, so the main one is used and the dock is pushed into its
             // top-right corner, (1440, 875). That corrected corner is what gets stored.
             in.dockPlace = NsPoint{9000, 9000};
         }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{1240, 475, 200, 400}, NsPoint{1440, 875}, true},
        {"a collapsed dock off screen is shown inside but its place is not rewritten", with([](auto& in) {
             // The frame is corrected as above, but the returned place stays at 9000, so a
             // collapsed dock doesn't overwrite the saved one.
             in.dockPlace = NsPoint{9000, 9000};
             in.expanded = false;
         }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{1240, 475, 200, 400}, NsPoint{9000, 9000}, false},
        {"during a drag nothing is rewritten", with([](auto& in) {
             in.dockPlace = NsPoint{9000, 9000};
             in.iconAnchor = NsPoint{5000, 5000};
             // Both panels are still shown inside the screen; only the saving is held back until
             // the drag ends.
             in.dragging = true;
         }),
         NsRect{1376, 811, 64, 64}, false, NsRect{1240, 475, 200, 400}, NsPoint{9000, 9000}, false},
        {"an icon off screen is brought back and its place stored", with([](auto& in) {
             in.iconAnchor = NsPoint{5000, 5000};
             in.dockPlace = NsPoint{700, 800};
         }),
         NsRect{1376, 811, 64, 64}, true, NsRect{500, 400, 200, 400}, NsPoint{700, 800}, false},
        {"pinned: the anchor the pin set, the own place untouched", with([](auto& in) {
             in.pinned = true;
             // The frame comes from this anchor, 1200 - 200 and 700 - 400, while the dock's own
             // place stays unset.
             in.anchor = NsPoint{1200, 700};
         }),
         NsRect{1368, 395.5, 64, 64}, false, NsRect{1000, 300, 200, 400}, std::nullopt, false},
        {"no panels yet: the icon's square, no frames", with([](auto& in) {
             in.iconContent.reset();
             in.dockContent.reset();
         }),
         std::nullopt, false, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const DockLayout::Out out = DockLayout::place(c.in);
        EXPECT_EQ(out.icon, c.icon) << c.name;
        EXPECT_EQ(out.storeIconAnchor, c.storeIcon) << c.name;
        // The returned anchor has to match the corrected frame even when it isn't flagged for
        // storing. The drag case is left out of this comparison.
        if (out.icon && !c.in.dragging) {
            EXPECT_EQ(out.iconAnchor, DockGeometry::topRight(*out.icon)) << c.name;
        }
        EXPECT_EQ(out.dock, c.dock) << c.name;
        EXPECT_EQ(out.dockPlace, c.dockPlace) << c.name;
        EXPECT_EQ(out.storeDockPlace, c.storeDock) << c.name;
    }
}

TEST(DockLayout, WithoutAnIconPanelTheDockStandsBesideTheIconsSquare)
{
    DockLayout::In in = scene();
    in.iconContent.reset();
    // Only the icon's anchor moves; the general anchor keeps its value from the scene. The
    // expected place therefore shows that the icon's square is used: its left edge is 1000 - 64 =
    // 936 and its top 600, less the inset of 6.
    in.iconAnchor = {1000, 600};
    const DockLayout::Out out = DockLayout::place(in);
    EXPECT_FALSE(out.icon);
    EXPECT_EQ(out.dockPlace, (NsPoint{936 + 6 - 6, 594}));
}
