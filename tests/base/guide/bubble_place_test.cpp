// Where the bubble goes: clear of the rings, hanging from where the user put it, on a screen.
#include "base/guide/bubble_place.h"

#include <gtest/gtest.h>

namespace bubble_place_test {

using platform::NsPoint;
using platform::NsRect;

const NsRect area{0, 0, 1440, 875};
const QSizeF size{340, 200};

TEST(BubblePlace, TheFirstCornerClearOfTheRings)
{
    const NsPoint topRight{1084, 659}, bottomRight{1084, 16}, bottomLeft{16, 16}, topLeft{16, 659},
        middleRight{1084, 337.5};
    EXPECT_EQ(Guide::spot(size, area, {}), topRight);
    EXPECT_EQ(Guide::spot(size, area, {{1200, 700, 50, 50}}), bottomRight);
    EXPECT_EQ(Guide::spot(size, area, {{1200, 700, 50, 50}, {1200, 50, 50, 50}}), bottomLeft);
    EXPECT_EQ(Guide::spot(size, area, {{1200, 700, 50, 50}, {1200, 50, 50, 50}, {100, 100, 10, 10}}), topLeft);
    EXPECT_EQ(Guide::spot(size, area, {{1200, 700, 50, 50}, {1200, 50, 50, 50}, {100, 100, 10, 10}, {100, 700, 9, 9}}),
              middleRight);
    EXPECT_EQ(Guide::spot(size, area, {{0, 0, 1440, 875}}), topRight) << "covered everywhere";
    EXPECT_EQ(Guide::spot(size, {}, {}), (NsPoint{-356, -216})) << "no screen: around the origin";
}

TEST(BubblePlace, RingsToAvoidAreTheOpenTargetsGrownAndFlipped)
{
    GuideStep open, done, bare;
    open.target = platform::AxRect{100, 50, 200, 30};
    done.target = platform::AxRect{0, 0, 10, 10};
    done.done = true;
    EXPECT_EQ(Guide::ringObstacles({open, done, bare}, 1000), (QList<NsRect>{{86, 906, 228, 58}}));
}

TEST(BubblePlace, AShowHangsFromTheRememberedCornerInsideTheScreen)
{
    const Guide::ScreenArea main{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const Guide::ScreenArea second{{1440, 0, 1000, 800}, {1440, 0, 1000, 800}};
    const QList<Guide::ScreenArea> screens{main, second};
    EXPECT_EQ(Guide::showFrame(NsPoint{500, 600}, {}, size, screens, main), (NsRect{500, 400, 340, 200}));
    EXPECT_EQ(Guide::showFrame(std::nullopt, {7, 8}, size, screens, main), (NsRect{7, 8, 340, 200}));
    // On the second screen, kept inside it.
    EXPECT_EQ(Guide::showFrame(NsPoint{2300, 700}, {}, size, screens, main), (NsRect{2100, 500, 340, 200}));
    // A place on a screen that went: into the main screen, at its nearest corner.
    EXPECT_EQ(Guide::showFrame(NsPoint{5000, 5000}, {}, size, screens, main), (NsRect{1100, 675, 340, 200}));
    // Taller than the screen: the top edge on the usable area's top.
    EXPECT_EQ(Guide::showFrame(NsPoint{100, 800}, {}, QSizeF(340, 1000), screens, main),
              (NsRect{100, -125, 340, 1000}));
    EXPECT_EQ(Guide::showFrame(NsPoint{-50, 5}, {}, size, {}, std::nullopt), (NsRect{-50, -195, 340, 200}))
        << "no screens: as remembered";
}

TEST(BubblePlace, ADragMovesByTheWholeTravelClampedToTheScreenUnderTheMouse)
{
    const Guide::ScreenArea main{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const NsPoint startMouse{800, 500}, startOrigin{700, 400};
    EXPECT_EQ(Guide::dragOrigin(startMouse, startOrigin, {500, 300}, size, {main}, main), (NsPoint{400, 200}));
    EXPECT_EQ(Guide::dragOrigin(startMouse, startOrigin, {9800, 9500}, size, {main}, main), (NsPoint{1100, 675}));
    // Back from beyond the edge: the same offset from the pointer as at the start.
    EXPECT_EQ(Guide::dragOrigin(startMouse, startOrigin, {810, 505}, size, {main}, main), (NsPoint{710, 405}));
    EXPECT_EQ(Guide::dragOrigin(startMouse, startOrigin, {100, 100}, size, {}, std::nullopt), startOrigin);
}

} // namespace bubble_place_test
