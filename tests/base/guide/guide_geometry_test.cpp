// The guide's geometry: probe order, window matches, the screen around a window, the conversion
// to the bottom-left space, and the picture's display and size.
#include "base/guide/guide_geometry.h"

#include <gtest/gtest.h>

using namespace GuideGeometry;
using platform::AxRect;

TEST(GuideGeometry, ProbePointsRunFromTheCentreOutAndSkipOurWindows)
{
    // The centre is 100 + 50, 200 + 25. The next four points sit at 20% and 80% along one axis (x
    // 120 and 180, y 210 and 240), and the corners at 10% and 90% of both. The order matters
    // because firstFreeProbe takes the first point left uncovered.
    const AxRect r{100, 200, 100, 50};
    const QList<AxPoint> p = probePoints(r);
    ASSERT_EQ(p.size(), 9);
    const QList<AxPoint> want{{150, 225}, {120, 225}, {180, 225}, {150, 210}, {150, 240},
                              {110, 205}, {190, 245}, {190, 205}, {110, 245}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(p[i].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(p[i].y, want[i].y) << i;
    }
    // The first window spans x 140 to 160 and y 215 to 235, so it hides the centre; the second
    // hides (120, 225). The third probe is the answer.
    const std::optional<AxPoint> free = firstFreeProbe(r, {AxRect{140, 215, 20, 20}, AxRect{115, 220, 10, 10}});
    ASSERT_TRUE(free);
    EXPECT_DOUBLE_EQ(free->x, 180);
    EXPECT_FALSE(firstFreeProbe(r, {AxRect{100, 200, 100, 50}}));
}

TEST(GuideGeometry, WindowMatchesCountTheirOwnSides)
{
    struct Case {
        AxRect a, b;
        bool picked, front;
    };
    const AxRect w{100, 100, 500, 400};
    for (const Case& c : {
             // The rows fit a sum of the sides' differences: 3 + 4 = 7 matches, 4 + 4 = 8 doesn't,
             // and 7.9 on the width alone still does.
             Case{{103, 104, 500, 400}, w, true, true},
             Case{{104, 104, 500, 400}, w, false, false},
             Case{{100, 100, 500, 420}, w, false, true}, // the front match leaves out the height
             Case{{100, 100, 507.9, 400}, w, true, true},
         }) {
        EXPECT_EQ(frameDistance(c.a, c.b) < windowMatch, c.picked) << c.a.x << "," << c.a.height;
        EXPECT_EQ(sameFrontWindow(c.a, c.b), c.front) << c.a.x << "," << c.a.height;
    }
    EXPECT_TRUE(samePosition({105, 102}, w));
    EXPECT_FALSE(samePosition({105, 103}, w));
}

TEST(GuideGeometry, TheScreenAroundAWindowHoldsItsCentre)
{
    const QList<AxRect> screens{{0, 0, 1512, 982}, {1512, 0, 1920, 1080}};
    // The window's centre is x 1300 + 300 = 1600, past the edge at 1512, so the second screen wins
    // over the main one passed in.
    EXPECT_EQ(screenAround({1300, 100, 600, 400}, screens, screens[0]), screens[1]);
    EXPECT_EQ(screenAround({1000, 100, 600, 400}, screens, screens[1]), screens[0]);
    // Off every screen: the main one, else the first.
    EXPECT_EQ(screenAround({5000, 5000, 10, 10}, screens, screens[1]), screens[1]);
    EXPECT_EQ(screenAround({5000, 5000, 10, 10}, screens, std::nullopt), screens[0]);
    EXPECT_EQ(screenAround({5, 6, 7, 8}, {}, std::nullopt), (AxRect{5, 6, 7, 8}));
    EXPECT_EQ(shownArea(screens), (AxRect{0, 0, 3432, 1080}));
    EXPECT_TRUE(shownArea({}).isEmpty());
}

TEST(GuideGeometry, CocoaFramesFlipAroundTheMainScreensTop)
{
    // The flipped y is the rectangle's bottom edge measured from below: 1000 - 50 - 30 = 920.
    const platform::NsRect r = cocoa({100, 50, 200, 30}, 1000);
    EXPECT_EQ(r, (platform::NsRect{100, 920, 200, 30}));
    EXPECT_EQ(platform::toAx(r, 1000), (AxRect{100, 50, 200, 30}));
}

TEST(GuideGeometry, ThePictureIsOfTheDisplayItOverlapsMostAtABoundedWidth)
{
    const QList<AxRect> two{{0, 0, 1512, 982}, {1512, 0, 1512, 982}};
    EXPECT_EQ(pictureDisplay(two, {1600, 100, 400, 300}), 1);
    // The window runs from 1312 to 1712, so 200 points lie on each side of 1512.
    EXPECT_EQ(pictureDisplay(two, {1312, 100, 400, 300}), 0) << "an even overlap keeps the first";
    EXPECT_EQ(pictureDisplay(two, {5000, 100, 400, 300}), 0);
    EXPECT_EQ(pictureDisplay({}, {0, 0, 10, 10}), -1);

    struct Case {
        AxRect display;
        QSize size;
    };
    // The width is twice the display's, capped at 1280, and the height keeps the ratio: 982 * 1280
    // / 1512 gives 831, while 600 wide stays under the cap at 1200.
    for (const Case& c : {Case{{0, 0, 1512, 982}, {1280, 831}}, Case{{0, 0, 600, 400}, {1200, 800}},
                          Case{{0, 0, 640, 400}, {1280, 800}}, Case{{0, 0, 1440, 900}, {1280, 800}}})
        EXPECT_EQ(pictureSize(c.display, 1280), c.size) << c.display.width;
}

TEST(GuideGeometry, TheFallbacksRectangleIsWholePointsTruncated)
{
    // Truncation goes towards zero, so -3.7 becomes -3 and not -4.
    EXPECT_EQ(rectText({0.5, 0, 1511.7, 982}), "0,0,1511,982");
    EXPECT_EQ(rectText({-3.7, 25.9, 100, 50.2}), "-3,25,100,50");
}
