// The pinned dock beside the Claude window, and the room made for it.
#include "base/dock/pin_geometry.h"

#include <gtest/gtest.h>

using platform::NsPoint;
using platform::NsRect;

// The y axis points up, so a rect's y is its bottom edge. The anchor is the dock's top right
// corner: with room made, x is 1300 + 8 + 200 = 1508, which leaves the dock's left edge 8 from the
// window. Without room it is 1300 + 42 = 1342, and the dock overlaps the window.
TEST(PinGeometry, FollowsTheWindow)
{
    const NsRect w{100, 100, 1200, 700}; // right edge 1300, top 800
    const struct {
        const char* name;
        NsRect window;
        double dockHeight;
        NsPoint offset;
        bool beside;
        NsPoint anchor;
    } cases[] = {
        {"default offset: 42 right, 72 below the top", w, 400, PinGeometry::defaultOffset, false, {1342, 728}},
        {"room made: right of the window, 8 away", w, 400, PinGeometry::defaultOffset, true, {1508, 728}},
        {"an offset past the bottom is held at the bottom", w, 400, {42, -500}, false, {1342, 500}},
        {"an offset above the top is held at the top", w, 400, {42, 50}, false, {1342, 800}},
        {"a dock taller than the window hangs from its top", w, 900, {42, -300}, false, {1342, 800}},
    };
    // The anchor's height is held between the window's top, 800, and the lowest place where the
    // dock's bottom still meets the window's, 100 + 400 = 500. An offset of -500 asks for 300 and
    // gets 500. With a dock of 900 that lower limit would be 1000, above the top, and the top
    // wins.
    for (const auto& c : cases)
        EXPECT_EQ(PinGeometry::follow(c.window, 200, c.dockHeight, c.offset, c.beside), c.anchor) << c.name;
}

// The reverse of following: an anchor height becomes an offset from the window's top, after the
// same holding. 600 gives 600 - 800 = -200; 300 is first raised to 500 and gives -300.
TEST(PinGeometry, KeepsThePresentHeightWhenPinningStarts)
{
    const NsRect w{100, 100, 1200, 700};
    const struct {
        const char* name;
        double anchorY, dockHeight, offsetY;
    } cases[] = {
        {"inside the window's span", 600, 400, -200},
        {"above the window's top", 900, 400, 0},
        {"below: moved up so its bottom meets the window's", 300, 400, -300},
        {"taller than the window", 600, 900, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinGeometry::adoptedOffsetY(c.anchorY, w, c.dockHeight), c.offsetY) << c.name;
}

// The result carries both the anchor to show and the offset to keep, and the two must agree: 800 -
// 150 = 650. The x comes from the offset passed in, so it stays 1342 wherever the pointer goes.
TEST(PinGeometry, DraggingThePinnedDockMovesOnlyItsHeight)
{
    const NsRect w{100, 100, 1200, 700};
    const struct {
        const char* name;
        NsPoint to;
        PinGeometry::Dragged result;
    } cases[] = {
        {"within the span", {1500, 600}, {{1342, 600}, -200}},
        {"sideways is ignored", {900, 650}, {{1342, 650}, -150}},
        {"above the top", {1342, 950}, {{1342, 800}, 0}},
        {"below the bottom", {1342, 200}, {{1342, 500}, -300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinGeometry::dragged(c.to, w, 200, 400, PinGeometry::defaultOffset, false), c.result) << c.name;
}

// The need is the window's right edge plus 208, less the screen's right edge, 1440. An edge at
// 1233 needs 1 and is left alone; 1233.5 needs 1.5, so 1233.5 becomes 1232. At 340 + 1100 the need
// is 208 and 892 would remain, under the least width of 900.
TEST(PinGeometry, MakingRoom)
{
    const NsRect visible{0, 0, 1440, 875};
    const struct {
        const char* name;
        NsRect window;
        std::optional<double> width;
    } cases[] = {
        {"reaching the right edge: narrowed by the dock and 8", {40, 100, 1400, 700}, 1400 - 208},
        {"need of exactly 1 makes no room", {0, 100, 1233, 700}, std::nullopt},
        {"need just over 1 does", {0, 100, 1233.5, 700}, 1232},
        {"already fitting", {0, 100, 1000, 700}, std::nullopt},
        {"would fall under 900: not narrowed", {340, 100, 1100, 700}, std::nullopt},
        {"exactly 900 is allowed", {332, 100, 1100, 700}, 900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinGeometry::roomWidth(c.window, visible, 200), c.width) << c.name;
}

// The two questions differ when the window is moved: 3 to the left ends the claim, but the width
// is still the one set, so it may be given back. Changes in y and height count for neither.
TEST(PinGeometry, ANarrowedWindowStaysOursWithinTwoPoints)
{
    const NsRect set{40, 100, 1192, 700};
    const struct {
        const char* name;
        NsRect now;
        bool claim, giveBack;
    } cases[] = {
        {"as set", set, true, true},
        {"2 wider", {40, 100, 1194, 700}, true, true},
        {"widened by 3", {40, 100, 1195, 700}, false, false},
        {"moved 3 left, same width", {37, 100, 1192, 700}, false, true},
        {"moved 2 right, 1 narrower", {42, 100, 1191, 700}, true, true},
        {"height changed only", {40, 50, 1192, 900}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PinGeometry::claimHolds(c.now, set), c.claim) << c.name;
        EXPECT_EQ(PinGeometry::widthStillSet(c.now, set), c.giveBack) << c.name;
    }
}

TEST(PinGeometry, TheWindowsScreen)
{
    platform::ScreenInfo a, b;
    a.frame = {0, 0, 1440, 900};
    a.visibleFrame = {0, 0, 1440, 875};
    b.frame = {1440, 0, 1920, 1080};
    b.visibleFrame = {1440, 0, 1920, 1050};
    EXPECT_EQ(PinGeometry::windowScreen({1500, 100, 400, 400}, {a, b}, a), b.visibleFrame);
    // This window has 260 of its 400 points on b and still gets a, so the larger share does not
    // decide. Passing b as the fallback shows that a was really found.
    EXPECT_EQ(PinGeometry::windowScreen({1300, 100, 400, 400}, {a, b}, b), a.visibleFrame);
    EXPECT_EQ(PinGeometry::windowScreen({5000, 100, 400, 400}, {a, b}, b), b.visibleFrame);
    // With no screens and no fallback the answer is an empty rect, which callers must expect.
    EXPECT_EQ(PinGeometry::windowScreen({5000, 100, 400, 400}, {}, std::nullopt), NsRect{});
}
