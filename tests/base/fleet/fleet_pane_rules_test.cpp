// The fleet pane's rules that need no widgets: the layout values and their menu words, the
// flight line, the agent the window shows, the zoom steps and the anchored scroll, and the
// card grid's columns.
#include "base/fleet/chart_zoom.h"
#include "base/fleet/fleet_card_grid.h"
#include "base/fleet/fleet_layout.h"
#include "base/fleet/fleet_pane_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FleetPaneRules, LayoutsByTheirExactRawValue)
{
    struct Case {
        const char* raw;
        FleetLayout shown;
        const char* label;
    };
    const Case cases[] = {
        {"outline", FleetLayout::outline, "Outline"}, {"board", FleetLayout::board, "Cards"},
        {"org", FleetLayout::org, "People"},          {"teams", FleetLayout::teams, "Org by team"},
        {"radial", FleetLayout::radial, "Radial"},    {"table", FleetLayout::table, "Table"},
        {"Org", FleetLayout::outline, "Outline"},     {"", FleetLayout::outline, "Outline"},
        {" table", FleetLayout::outline, "Outline"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FleetLayouts::shown(c.raw), c.shown) << c.raw;
        EXPECT_EQ(FleetLayouts::label(FleetLayouts::shown(c.raw)), c.label) << c.raw;
    }
    QStringList order;
    for (FleetLayout l : FleetLayouts::all())
        order.append(FleetLayouts::raw(l));
    EXPECT_EQ(order, (QStringList{"outline", "board", "org", "teams", "radial", "table"}));
    EXPECT_FALSE(FleetLayouts::fromRaw("Org"));
}

TEST(FleetPaneRules, FlightLineAndShownAgent)
{
    struct Case {
        qint64 up, watching;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "How's teamwork? Nothing up"},
        {2, 0, "How's teamwork? 2 up"},
        {3, 1, "How's teamwork? 3 up \u00B7 1 watching"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FleetPaneModel::flight({c.up, c.watching}), QString::fromUtf8(c.text));

    Mission m;
    m.title = "A";
    const QList<Agent> missions{{"alpha", {}, {}, {}, m}, {"beta", {}, {}, {}, m}};
    EXPECT_EQ(FleetPaneModel::shown(QString("beta"), missions)->name, "beta");
    EXPECT_FALSE(FleetPaneModel::shown(QString("gamma"), missions));
    EXPECT_FALSE(FleetPaneModel::shown(std::nullopt, missions));
    EXPECT_EQ(FleetPaneModel::relay("Pim"), QString::fromUtf8("Pim \u00B7 chief of staff"));
    EXPECT_EQ(FleetPaneModel::meetingItem("Ops"), QString::fromUtf8("Team: Ops\u2026"));
}

TEST(FleetPaneRules, ZoomSteps)
{
    using namespace ChartZoom;
    EXPECT_DOUBLE_EQ(fit({808, 408}, {1000, 500}), 0.8);
    EXPECT_DOUBLE_EQ(fit({2000, 2000}, {1000, 500}), 1.0) << "a small chart is never enlarged";
    struct Case {
        const char* name;
        double result, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"in from fit 0.8", zoomIn(base(0, 0.8)), 1.0},
        {"in again", zoomIn(1.0), 1.25},
        {"in from 2.8 stops at 3", zoomIn(base(2.8, 0.5)), 3.0},
        {"out from 0.3 stops at 0.25", zoomOut(0.3), 0.25},
        {"out from 3", zoomOut(3.0), 2.4},
        {"in from fit 0.1 goes below the pinch's floor", zoomIn(base(0, 0.1)), 0.125},
        {"then out comes back to the floor", zoomOut(base(0.125, 0.1)), 0.25},
        {"pinch to 10 from 1", pinched(1.0, 10), 3.0},
        {"pinch to 0.1 from 1", pinched(1.0, 0.1), 0.25},
        {"pinch within the limits", pinched(0.8, 1.5), 1.2},
        {"a negative stored zoom is fit", base(-2, 0.6), 0.6},
        {"a stored zoom that is no number is fit", base(nan, 0.6), 0.6},
        {"a stored zoom past the limit is held", base(40, 0.6), 3.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.result, c.expected, 1e-12) << c.name;
    EXPECT_EQ(percent(0.8), "80%");
    EXPECT_EQ(percent(10.0), "1000%");
    EXPECT_EQ(percent(0.125), "13%") << "halves away from zero";
    EXPECT_EQ(percent(0.1), "10%");
}

TEST(FleetPaneRules, ZoomKeepsThePointUnderThePointer)
{
    using ChartZoom::anchoredScroll;
    // A 1000-point chart in a 400-point area, scrolled to 100 at 1.0: the point under a pointer
    // at 50 is chart point 150; at 2.0 it is at 300, so the area scrolls to 250.
    EXPECT_DOUBLE_EQ(anchoredScroll(100, 50, 1.0, 2.0, 1000, 400), 250);
    // Zooming back returns there.
    EXPECT_DOUBLE_EQ(anchoredScroll(250, 50, 2.0, 1.0, 1000, 400), 100);
    // A chart shorter than the area is centred and does not scroll: at 0.2 the 1000 points take
    // 200 and start at 100; the pointer at 150 is on chart point 250, which at 1.0 is at 250.
    EXPECT_DOUBLE_EQ(anchoredScroll(0, 150, 0.2, 1.0, 1000, 400), 100);
    // The scroll never passes the ends.
    EXPECT_DOUBLE_EQ(anchoredScroll(0, 0, 1.0, 3.0, 1000, 400), 0);
    EXPECT_DOUBLE_EQ(anchoredScroll(600, 400, 1.0, 0.5, 1000, 400), 100);
    EXPECT_DOUBLE_EQ(ChartZoom::lead(1000, 0.2, 400), 100);
}

TEST(FleetPaneRules, CardColumns)
{
    struct Case {
        double inner;
        int columns;
    };
    const Case cases[] = {{0, 1}, {219, 1}, {451, 1}, {452, 2}, {683, 2}, {684, 3}, {1000, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(FleetCardGrid::columns(c.inner), c.columns) << c.inner;

    // 480 wide: 452 inside the margins, two columns of 220 with the gap between them.
    const QList<QRectF> r = FleetCardGrid::cards(3, 480);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0], QRectF(14, 14, 220, 130));
    EXPECT_EQ(r[1], QRectF(246, 14, 220, 130));
    EXPECT_EQ(r[2], QRectF(14, 156, 220, 130));
    EXPECT_DOUBLE_EQ(FleetCardGrid::height(3, 480), 14 + 130 + 12 + 130 + 14);
    // Wider columns share the room: 600 wide is 572 inside, two columns of 280.
    EXPECT_EQ(FleetCardGrid::cards(2, 600)[1], QRectF(306, 14, 280, 130));

    EXPECT_TRUE(FleetCardGrid::outlineOneLine(100, {50, 60, 70}, 100 + 8 + 12 + 3 * 8 + 180));
    EXPECT_FALSE(FleetCardGrid::outlineOneLine(100, {50, 60, 70}, 100 + 8 + 12 + 3 * 8 + 179));
}
