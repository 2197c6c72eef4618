// Filling a window beside the Dock overlay and putting it back.
#include "base/look/window_fill.h"

#include <gtest/gtest.h>

using platform::NsRect;

// Pins where a window goes when it fills the screen beside an overlay, and how it gets its old
// frame back. The first test feeds a calculation that needs no object with a visible area and an
// optional overlay frame. The toggle tests run an object that keeps a saved frame per window
// number, so the order of calls inside them matters. The last test goes through a hook that
// belongs to the class and not to an object, and puts it back to unset.
TEST(WindowFill, TargetBesideTheOverlay)
{
    const NsRect main{0, 0, 1440, 875};
    const NsRect second{1440, 0, 1920, 1055};
    // The gap is 8: an overlay starting at 1200 leaves a width of 1200 - 8 = 1192, and one ending
    // at 300 moves the left edge to 308 and leaves 1440 - 308 = 1132. The width has a floor of
    // 600, so a new edge at 408 in an area 900 wide still gets 600 and runs past it to 1008.
    const struct {
        const char* name;
        NsRect visible;
        std::optional<NsRect> overlay;
        NsRect target;
    } cases[] = {
        {"no overlay shown", main, std::nullopt, main},
        {"overlay on the right", main, NsRect{1200, 100, 240, 600}, {0, 0, 1192, 875}},
        {"overlay on the left", main, NsRect{0, 100, 300, 600}, {308, 0, 1132, 875}},
        {"centres equal count as left", {0, 0, 1000, 800}, NsRect{400, 0, 200, 100}, {608, 0, 600, 800}},
        {"left, wide enough", {0, 0, 1000, 800}, NsRect{0, 0, 200, 100}, {208, 0, 792, 800}},
        {"too narrow on the right keeps 600 from the left edge",
         {0, 0, 900, 800},
         NsRect{500, 0, 380, 100},
         {0, 0, 600, 800}},
        {"too narrow on the left keeps 600 from the new edge",
         {0, 0, 900, 800},
         NsRect{0, 0, 400, 100},
         {408, 0, 600, 800}},
        {"overlay on another screen", second, NsRect{1200, 100, 240, 600}, second},
        {"overlay on the second screen's right", second, NsRect{3160, 0, 200, 300}, {1440, 0, 1712, 1055}},
        {"overlay only touching the edge", main, NsRect{1440, 0, 200, 300}, main},
        {"empty overlay frame", main, NsRect{1200, 0, 0, 0}, main},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowFill::target(c.visible, c.overlay), c.target) << c.name;
}

TEST(WindowFill, ToggleSavesAndRestoresPerWindow)
{
    WindowFill fill;
    const NsRect visible{0, 0, 1440, 875};
    const NsRect a{100, 100, 500, 400}, b{300, 200, 640, 480};

    EXPECT_FALSE(fill.isFilled(1));
    EXPECT_FALSE(fill.isFilled(std::nullopt));
    EXPECT_EQ(fill.toggle(1, a, visible, std::nullopt), visible);
    EXPECT_TRUE(fill.isFilled(1));
    EXPECT_EQ(fill.toggle(2, b, visible, NsRect{1200, 0, 240, 300}), (NsRect{0, 0, 1192, 875}));
    EXPECT_TRUE(fill.isFilled(2));

    // Moved by hand meanwhile: the saved frame still wins.
    EXPECT_EQ(fill.toggle(1, NsRect{5, 5, 50, 50}, visible, std::nullopt), a);
    EXPECT_FALSE(fill.isFilled(1));
    EXPECT_EQ(fill.toggle(2, visible, visible, std::nullopt), b);
    // A restore drops the saved frame, so two fills and two restores leave nothing behind.
    EXPECT_EQ(fill.saved(), 0);
}

TEST(WindowFill, NoScreenChangesNothingAndForgetDropsTheEntry)
{
    WindowFill fill;
    // With no visible area the toggle gives no frame and saves none; a saved one would turn the
    // next toggle into a restore.
    EXPECT_EQ(fill.toggle(7, NsRect{0, 0, 10, 10}, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_FALSE(fill.isFilled(7));
    fill.toggle(7, NsRect{0, 0, 10, 10}, NsRect{0, 0, 800, 600}, std::nullopt);
    ASSERT_TRUE(fill.isFilled(7));
    fill.forget(7);
    EXPECT_FALSE(fill.isFilled(7));
    // Unfilled after a forget: the next toggle fills again rather than restoring.
    EXPECT_EQ(fill.toggle(7, NsRect{1, 1, 10, 10}, NsRect{0, 0, 800, 600}, std::nullopt), (NsRect{0, 0, 800, 600}));
}

TEST(WindowFill, OverlayFrameComesFromTheInstalledHook)
{
    EXPECT_EQ(WindowFill::overlayFrame(), std::nullopt);
    WindowFill::setOverlayFrame([] { return std::optional<NsRect>(NsRect{1, 2, 3, 4}); });
    EXPECT_EQ(WindowFill::overlayFrame(), (NsRect{1, 2, 3, 4}));
    // An empty function takes the hook out again, since it would otherwise outlive this test.
    WindowFill::setOverlayFrame({});
    EXPECT_EQ(WindowFill::overlayFrame(), std::nullopt);
}
