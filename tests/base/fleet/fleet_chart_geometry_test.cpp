// The drawn charts' numbers by table: the org chart's column widths, centres, connector strips
// and content size, the teams chart's groups, card and group widths and its constant height,
// and the radial map's mission and team-agent points.
#include "base/fleet/fleet_chart_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

FleetNode geometryLead(const QString& id, int members, std::optional<QString> circle = std::nullopt, bool list = true)
{
    FleetNode n;
    n.id = id;
    n.agent.name = id;
    Mission m;
    m.title = id;
    m.circle = std::move(circle);
    n.agent.mission = m;
    if (members > 0 || list) {
        QList<FleetNode> kids;
        for (int i = 0; i < members; ++i) {
            FleetNode c;
            c.id = id + QStringLiteral("/m%1").arg(i);
            c.satellite = QStringLiteral("m%1").arg(i);
            kids.append(c);
        }
        n.children = members > 0 || list ? std::optional(kids) : std::nullopt;
    }
    return n;
}

QList<double> segmentXs(const FleetLines& l, double height)
{
    QList<double> xs;
    for (const auto& s : l.segments(height))
        xs << s.a.x() << s.b.x();
    return xs;
}

} // namespace

TEST(FleetChartGeometry, OrgColumnsCentresAndContent)
{
    using namespace FleetOrgGeometry;
    struct Width {
        int members;
        double width;
    };
    for (const Width& w : {Width{0, 160}, Width{1, 160}, Width{2, 266}, Width{3, 404}, Width{4, 542}})
        EXPECT_EQ(columnWidth(geometryLead("a", w.members)), w.width) << w.members;
    EXPECT_EQ(columnWidth(geometryLead("a", 0, std::nullopt, false)), 160) << "no list draws as an empty one";

    struct Case {
        const char* name;
        QList<FleetNode> leads;
        double total;
        QList<double> centres;
        QSizeF content;
    };
    const Case cases[] = {
        {"no missions", {}, 0, {}, {348, 220}},
        {"one without a team", {geometryLead("a", 0)}, 160, {80}, {348, 220}},
        {"three members, then none", {geometryLead("a", 3), geometryLead("b", 0)}, 584, {202, 504}, {632, 300}},
        {"one member", {geometryLead("a", 1)}, 160, {80}, {348, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(total(c.leads), c.total) << c.name;
        EXPECT_EQ(centres(c.leads), c.centres) << c.name;
        EXPECT_EQ(content(c.leads), c.content) << c.name;
        EXPECT_EQ(topLines(c.leads).from, c.total / 2) << c.name;
    }
    EXPECT_EQ(tallest({geometryLead("a", 0)}), 172);
    EXPECT_EQ(tallest({geometryLead("a", 2)}), 252);

    // The top connector of the two-mission fleet: stem at 292, bar from 202 to 504.
    const auto top = topLines({geometryLead("a", 3), geometryLead("b", 0)}).segments(30);
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0], (FleetLines::Segment{{292, 0}, {292, 15}}));
    EXPECT_EQ(top[1], (FleetLines::Segment{{202, 15}, {504, 15}}));
    EXPECT_EQ(top[2], (FleetLines::Segment{{202, 15}, {202, 30}}));
    // Its first team: from 202, bar 64 to 340, drops at 64, 202 and 340.
    const FleetLines team = teamLines(3);
    EXPECT_EQ(team.from, 202);
    EXPECT_EQ(team.to, (QList<double>{64, 202, 340}));
    EXPECT_EQ(segmentXs(team, 30), (QList<double>{202, 202, 64, 340, 64, 64, 202, 202, 340, 340}));
    // One member: a straight line, no bar.
    EXPECT_EQ(teamLines(1).segments(30).size(), 2);
    EXPECT_EQ(teamLines(1).from, 64);
    // No missions: a bare stem.
    EXPECT_EQ(topLines({}).segments(30), (QList<FleetLines::Segment>{{{0, 0}, {0, 15}}}));
}

TEST(FleetChartGeometry, TeamsGroupsWidthsAndHeight)
{
    using namespace FleetTeamsGeometry;
    const QList<FleetNode> nodes{geometryLead("loose1", 0),
                                 geometryLead("z1", 0, QString("Zeta")),
                                 geometryLead("a1", 3, QString("alpha")),
                                 geometryLead("empty", 1, QString("")),
                                 geometryLead("z2", 2, QString("Zeta")),
                                 geometryLead("ops", 0, QString("ops")),
                                 geometryLead("Ops", 0, QString("Ops"))};
    QStringList ids;
    for (const Group& g : groups(nodes)) {
        QStringList ms;
        for (const FleetNode& m : g.missions)
            ms.append(m.id);
        ids.append(g.id + "=" + ms.join(","));
    }
    EXPECT_EQ(ids, (QStringList{"team:Ops=Ops", "team:Zeta=z1,z2", "team:alpha=a1", "team:ops=ops", "loose1=loose1",
                                "empty=empty"}));

    struct Width {
        int members;
        double width;
    };
    for (const Width& w : {Width{0, 154}, Width{1, 154}, Width{2, 294}, Width{3, 434}})
        EXPECT_EQ(cardWidth(geometryLead("a", w.members)), w.width) << w.members;
    EXPECT_EQ(groupWidth({"team:T", QString("T"), {geometryLead("a", 0), geometryLead("b", 3)}}), 630);
    EXPECT_EQ(groupWidth({"a", std::nullopt, {geometryLead("a", 0)}}), 154);
    EXPECT_EQ(memberLines(3).to, (QList<double>{65, 205, 345}));
    EXPECT_EQ(memberLines(3).from, 205);

    // One mission, no team: the row is raised to 300 and the drop lands on the card's centre.
    const QList<Group> one = groups({geometryLead("a", 0)});
    EXPECT_EQ(total(one), 300);
    EXPECT_EQ(content(one), QSizeF(348, 366));
    EXPECT_EQ(topLines(one).from, 150);
    EXPECT_EQ(topLines(one).to, QList<double>{150});
    EXPECT_EQ(contentHeight(), 366);
    EXPECT_EQ(content(groups(nodes)).height(), 366);
    // Two groups: centres from the row's left edge.
    const QList<Group> two = groups({geometryLead("a", 3, QString("T")), geometryLead("b", 0)});
    EXPECT_EQ(centres(two), (QList<double>{(434 + 24) / 2.0, 458 + 18 + 77}));
}

TEST(FleetChartGeometry, RadialPoints)
{
    using namespace FleetRadialGeometry;
    EXPECT_EQ(centre(), QPointF(480, 340));
    EXPECT_DOUBLE_EQ(radius(), 204);
    EXPECT_DOUBLE_EQ(teamRadius(), 112.2);
    struct Case {
        qsizetype i, n;
        QPointF at;
    };
    const Case cases[] = {{0, 1, {480, 136}}, {0, 2, {480, 136}}, {1, 2, {480, 544}}, {0, 4, {480, 136}},
                          {1, 4, {684, 340}}, {2, 4, {480, 544}}, {3, 4, {276, 340}}};
    for (const Case& c : cases) {
        const QPointF p = mission(c.i, c.n);
        EXPECT_NEAR(p.x(), c.at.x(), 1e-9) << c.i << " of " << c.n;
        EXPECT_NEAR(p.y(), c.at.y(), 1e-9) << c.i << " of " << c.n;
    }
    // Three team agents above the one mission: the middle one straight up, its neighbours half a
    // radian either side.
    const QPointF top = mission(0, 1);
    const QPointF middle = member(top, 1, 3);
    EXPECT_NEAR(middle.x(), 480, 1e-9);
    EXPECT_NEAR(middle.y(), 23.8, 1e-9);
    const double left = std::atan2(member(top, 0, 3).y() - top.y(), member(top, 0, 3).x() - top.x());
    EXPECT_NEAR(left, -std::numbers::pi / 2 - 0.5, 1e-9);
    // Two team agents: a quarter radian either side of the spoke; one: on its continuation.
    const QPointF right = mission(1, 4);
    const double a0 = std::atan2(member(right, 0, 2).y() - right.y(), member(right, 0, 2).x() - right.x());
    EXPECT_NEAR(a0, -0.25, 1e-9);
    const QPointF alone = member(right, 0, 1);
    EXPECT_NEAR(alone.x(), 684 + 112.2, 1e-9);
    EXPECT_NEAR(alone.y(), 340, 1e-9);
}

// The map of a fleet too large for one circle: rings out from it, no two cards over each other
// nor over a team fan of the ring inside, all of it inside the grown area; a fleet that fits is
// the one circle of the fixed area.
TEST(FleetChartGeometry, RadialRingsOfALargeFleet)
{
    using namespace FleetRadialGeometry;
    const QSizeF card(210, 46);
    struct Case {
        qsizetype n;
        bool fixedCircle; // the circle of the fixed area
        int rings;
    };
    const Case cases[] = {{1, true, 1}, {5, true, 1}, {6, false, 1}, {12, false, 1}, {200, false, 8}};
    for (const Case& c : cases) {
        const Map m = map(c.n, card);
        ASSERT_EQ(m.missions.size(), c.n);
        EXPECT_EQ(m.area == area, c.fixedCircle) << c.n;
        QList<qint64> radii;
        for (const QPointF& p : m.missions)
            if (const qint64 r = std::lround(QLineF(m.centre, p).length()); !radii.contains(r))
                radii.append(r);
        EXPECT_EQ(radii.size(), c.rings) << c.n;
        if (c.fixedCircle) {
            for (qsizetype i = 0; i < c.n; ++i)
                EXPECT_EQ(m.missions[i], mission(i, c.n)) << i << " of " << c.n;
        }
        EXPECT_EQ(m.centre, QPointF(m.area.width() / 2, m.area.height() / 2));
        QList<QRectF> rects;
        for (const QPointF& p : m.missions)
            rects.append(QRectF(p - QPointF(card.width() / 2, card.height() / 2), card));
        for (qsizetype i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(QRectF(QPointF(), m.area).contains(rects[i])) << i << " of " << c.n;
            // Three team agents fanned out beyond the card stay inside the area and off the other cards.
            for (qsizetype j = 0; j < 3; ++j) {
                const QPointF dot = memberAbout(m.centre, m.missions[i], j, 3);
                EXPECT_TRUE(QRectF(QPointF(), m.area).contains(dot)) << i << " of " << c.n;
                for (qsizetype o = 0; o < rects.size(); ++o)
                    EXPECT_FALSE(rects[o].contains(dot)) << "the team of " << i << " over card " << o;
            }
            for (qsizetype o = i + 1; o < rects.size(); ++o)
                EXPECT_FALSE(rects[i].intersects(rects[o])) << i << " and " << o << " of " << c.n;
        }
    }
    EXPECT_EQ(ringHolds(radius(), card.width()), 5);
    EXPECT_EQ(ringHolds(10, card.width()), 1) << "a ring smaller than a card holds one";
}
