// The screen spaces and their conversions.
#include "platform/geometry.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Geometry, NsAndAxMirrorAboutThePrimaryHeight)
{
    const AxRect ax{100, 50, 200, 30};
    EXPECT_EQ(toNs(ax, 1000), (NsRect{100, 920, 200, 30}));
    EXPECT_EQ(toAx(toNs(ax, 1000), 1000), ax);
    EXPECT_EQ(toNs(AxPoint{10, 40}, 900), (NsPoint{10, 860}));
    EXPECT_EQ(toAx(NsPoint{10, 860}, 900), (AxPoint{10, 40}));
}

TEST(Geometry, QtRootSpaceWithAnOffsetPrimary)
{
    // The primary sits at (1920, 200) in the root space, 1440 × 900.
    const QRectF primary(1920, 200, 1440, 900);
    const QRectF window(2020, 300, 400, 300);
    EXPECT_EQ(axFromQt(window, primary), (AxRect{100, 100, 400, 300}));
    EXPECT_EQ(nsFromQt(window, primary), (NsRect{100, 500, 400, 300}));
    EXPECT_EQ(qtFromNs(nsFromQt(window, primary), primary), window);
    EXPECT_EQ(qtFromAx(axFromQt(window, primary), primary), window);
    // A screen left of the primary has negative Ns x.
    EXPECT_EQ(nsFromQt(QRectF(0, 0, 1920, 1080), primary).x, -1920);
    EXPECT_EQ(nsFromQt(QPointF(1920, 1100), primary), (NsPoint{0, 0}));
    EXPECT_EQ(qtFromNs(NsPoint{0, 900}, primary), QPointF(1920, 200));
}

TEST(Geometry, RectangleRelations)
{
    const NsRect a{0, 0, 100, 100};
    EXPECT_TRUE(a.intersects(NsRect{50, 50, 100, 100}));
    EXPECT_FALSE(a.intersects(NsRect{100, 0, 10, 10})); // touching edges only
    EXPECT_FALSE(a.intersects(NsRect{10, 10, 0, 5}));   // empty
    EXPECT_EQ(a.united(NsRect{200, 50, 10, 10}), (NsRect{0, 0, 210, 100}));
    EXPECT_EQ(a.united(NsRect{}), a);
    EXPECT_DOUBLE_EQ(a.midX(), 50);
}

// Every conversion of one rectangle, case by case: the primary-height case, a primary at the
// root's corner, and a primary whose Qt origin is not the root's corner.
TEST(Geometry, ConversionTable)
{
    const struct {
        const char* what;
        QRectF primary; // the primary screen's Qt geometry
        QRectF qt;      // a rectangle in Qt's root space
        AxRect ax;
        NsRect ns;
    } cases[] = {
        {"primary height 1000", {0, 0, 1600, 1000}, {100, 50, 200, 30}, {100, 50, 200, 30}, {100, 920, 200, 30}},
        {"the primary at the corner", {0, 0, 1440, 900}, {0, 0, 1440, 25}, {0, 0, 1440, 25}, {0, 875, 1440, 25}},
        {"a primary right of another screen",
         {1920, 0, 1440, 900},
         {2020, 100, 400, 300},
         {100, 100, 400, 300},
         {100, 500, 400, 300}},
        {"a primary below and right", {1280, 360, 1440, 900}, {1280, 360, 10, 10}, {0, 0, 10, 10}, {0, 890, 10, 10}},
        {"a screen above the primary",
         {0, 1080, 1920, 1080},
         {0, 0, 1920, 1080},
         {0, -1080, 1920, 1080},
         {0, 1080, 1920, 1080}},
    };
    for (const auto& c : cases) {
        const double h = c.primary.height();
        EXPECT_EQ(axFromQt(c.qt, c.primary), c.ax) << c.what;
        EXPECT_EQ(nsFromQt(c.qt, c.primary), c.ns) << c.what;
        EXPECT_EQ(toNs(c.ax, h), c.ns) << c.what;
        EXPECT_EQ(toAx(c.ns, h), c.ax) << c.what;
        EXPECT_EQ(qtFromAx(c.ax, c.primary), c.qt) << c.what;
        EXPECT_EQ(qtFromNs(c.ns, c.primary), c.qt) << c.what;
        const NsPoint corner{c.ns.x, c.ns.y};
        EXPECT_EQ(toAx(corner, h), (AxPoint{c.ax.x, c.ax.maxY()})) << c.what;
        EXPECT_EQ(nsFromQt(QPointF(c.qt.x(), c.qt.bottom()), c.primary), corner) << c.what;
    }
}
