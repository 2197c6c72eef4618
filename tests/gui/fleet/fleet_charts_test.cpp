// The drawn charts over fixture fleets of 1, 12 and 200 missions: the org chart's boxes where
// its numbers put them, the radial map's cards on their circle, the teams chart's groups, and
// what their clicks open (a mission's page, one inspector popover at a time); each drawn at
// device pixel ratios 1 and 2, light and dark, with a screenshot.
#include "base/fleet/chart_zoom.h"
#include "base/fleet/fleet_chart_geometry.h"
#include "gui/fleet/agent_inspector.h"
#include "gui/fleet/fleet_org.h"
#include "gui/fleet/fleet_radial.h"
#include "gui/fleet/fleet_rig.h"
#include "gui/fleet/fleet_teams.h"
#include "gui/look/look_env.h"
#include "gui/shell/look.h"
#include "gui/shell/popover.h"
#include "support/picture_ground.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <string_view>

namespace {

// Drives the org, teams and radial charts with real widgets, and checks them by geometry, by
// sampled pixels and by simulated clicks. Missions are written to a rig first, then make() runs,
// and only after that are its store, state and nodes used. A test draws a chart from those nodes,
// looks up click targets by key or index, and maps their chart points either to the canvas for
// clicks or to the grabbed image for colours. Clicks come back as nodeOpened signals collected in
// a list, and as the inspect key in the shared hub state.
class FleetCharts : public LookTest {
protected:
    fleettest::FleetRig f;
    // Filled by the lambdas the tests connect to nodeOpened. GoogleTest builds a new fixture for
    // each test, so it starts empty, and its size after a click tells whether that click opened a
    // mission.
    QList<FleetNode> opened;

    // `count` missions; every third with two team agents, every fifth in team "Ops".
    void many(int count)
    {
        // The remainders overlap on purpose-built indexes: mission 0 gets both the agents and the
        // team, 5 gets the team and an error, 9 gets the agents and an error. The zero-padded
        // names (m000, m001) are what the tests use to build target keys.
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("m%1").arg(i, 3, 10, QChar('0'));
            QByteArray more;
            if (i % 3 == 0)
                more = R"("satellites": [{"name": "scout", "sources": {"reddit": [], "web": []}},
                                         {"name": "critic", "sources": {"reddit": [], "web": []}}])";
            // The fragment is spliced into a JSON object, so the comma is added only when the
            // satellites entry is already there. Mission 5 has no satellites and so gets no
            // leading comma.
            if (i % 5 == 0)
                more += QByteArray(more.isEmpty() ? "" : ", ") + R"("circle": "Ops")";
            f.mission(name, "Mission " + QString::number(i), more);
            if (i % 4 == 1)
                f.pull(name, "20261215-080000", "error");
        }
    }
    // Targets exist only once the chart has been drawn. An unknown key gives a default target with
    // an empty rect, which is why callers assert that the rect is not empty before clicking in it.
    FleetChart::Target target(const FleetChart& c, const QString& key) const
    {
        for (const FleetChart::Target& t : c.targets())
            if (t.key == key)
                return t;
        return {};
    }
    // A chart point where the chart's canvas shows it, in the canvas's own points.
    QPoint onCanvas(FleetChart& c, const QPointF& chart)
    {
        // toView() answers in viewport points, but the mouse events are sent to the canvas inside
        // it. Once the canvas is scrolled or offset the two origins differ, and without mapFrom()
        // the click would land on another place.
        return c.zoom()->widget()->mapFrom(c.zoom()->viewport(), c.zoom()->toView(chart).toPoint());
    }
    // Grabs the viewport, so the picture holds just the part of the chart in sight, in device
    // pixels. Pending layout and paint events run first, so that the picture shows the latest
    // draw. The ratio in the saved name keeps the pictures of the two runs apart.
    QImage drawn(FleetChart& c, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage img = c.zoom()->viewport()->grab().toImage();
        save(img, name + "@" + QString::number(testshots::ratio()));
        return img;
    }
    // A box's edge drawn in `tone`: its pixel is much nearer the tone than the box's inside is.
    static bool edgeOf(const QColor& edge, const QColor& inside, const QColor& tone)
    {
        // Distance is the sum of the red, green and blue differences, from 0 to 765.
        const auto d = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // The comparison is relative, so an edge blended with its surroundings still counts. With
        // the inside 161 away from the tone, an edge 100 away passes; with the inside at 160 it
        // does not.
        return d(edge, tone) + 60 < d(inside, tone);
    }
    // The grabbed image is measured in device pixels, so the viewport point is multiplied by the
    // ratio: view point (50, 20) is pixel (100, 40) at ratio 2. The point must be in sight, since
    // QImage has no valid colour outside its bounds.
    QColor at(FleetChart& c, const QImage& img, const QPointF& chart)
    {
        return img.pixelColor((c.zoom()->toView(chart) * c.zoom()->viewport()->devicePixelRatioF()).toPoint());
    }
};

} // namespace

TEST_F(FleetCharts, OrgChartBoxesClicksAndOnePopover)
{
    testshots::rerunAt(2);
    f.fleet();
    f.make();
    FleetOrg org(*f.store, f.state, f.defaults);
    // Records the node and also moves the hub's selection to its mission. The lambda refers to
    // fixture members, which outlive the chart declared inside the test.
    QObject::connect(&org, &FleetOrg::nodeOpened, [&](const FleetNode& n) {
        opened.append(n);
        f.state.setSelection(HubState::Selection::mission(n.agent.name));
    });
    org.resize(1400, 520);
    org.show();
    const QList<FleetNode> nodes = f.nodes();
    // Keeps the inputs the same for every redraw, with alpha focused. The target rects read after
    // the first draw are used again after the scheme loop, which works because the same nodes give
    // the same layout.
    const auto drawOrg = [&] { org.draw(nodes, "Pim \u00B7 chief of staff", "Mac", QString("alpha"), f.now); };
    drawOrg();
    EXPECT_EQ(org.zoom()->chartSize(), FleetOrgGeometry::content(nodes));
    // The lead of alpha (two team agents, the first column) and its team.
    const FleetChart::Target lead = target(org, "chart:alpha/");
    // A lead's key ends at the slash after the mission name; a team agent's key goes on with the
    // agent's name.
    const FleetChart::Target scout = target(org, "chart:alpha/scout");
    ASSERT_FALSE(lead.rect.isEmpty());
    ASSERT_FALSE(scout.rect.isEmpty());
    EXPECT_EQ(lead.rect.size(), FleetOrgGeometry::box);
    EXPECT_EQ(scout.rect.size(), FleetOrgGeometry::sat);
    // The two agent boxes stand 10 points apart, so the middle of the pair is 5 points left of the
    // second box. With boxes 100 wide at 0 and 110, the middle is 105.
    EXPECT_DOUBLE_EQ(lead.rect.center().x(), target(org, "chart:alpha/critic").rect.left() - 5)
        << "the lead stands centred over its two team agents";
    EXPECT_EQ(lead.tip, "Click for this agent, and its mission's reports beside the chart");

    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        org.setPalette(Palette::qpalette(s));
        drawOrg();
        const QImage img = drawn(org, QStringLiteral("fleet-org-") + nameOf(s));
        // The focused lead's border is the accent, 3 points wide; a team agent's is its status.
        EXPECT_TRUE(near(at(org, img, QPointF(lead.rect.center().x(), lead.rect.top())), Palette::blue().in(s), 60))
            << nameOf(s);
        // This box and the scout's are judged against a sample taken 6 points below their own top
        // edge, so the check holds whatever fill the scheme gives the inside.
        const QRectF heart = target(org, "chart:charlie/").rect;
        EXPECT_TRUE(edgeOf(at(org, img, QPointF(heart.center().x(), heart.top())),
                           at(org, img, QPointF(heart.center().x(), heart.top() + 6)), Palette::red().in(s)))
            << nameOf(s) << ": the heartbeat's box is tinted by its error";
        EXPECT_TRUE(edgeOf(at(org, img, QPointF(scout.rect.center().x(), scout.rect.top())),
                           at(org, img, QPointF(scout.rect.center().x(), scout.rect.top() + 6)),
                           Palette::working().in(s)))
            << nameOf(s);
    }

    // A click on a lead opens its mission and its inspector; on a team agent, its inspector only.
    QTest::mouseClick(org.zoom()->widget(), Qt::LeftButton, {},
                      onCanvas(org, target(org, "chart:bravo/").rect.center()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].id, "bravo");
    EXPECT_EQ(f.state.inspect(), QString("chart:bravo/"));
    ASSERT_NE(org.popover(), nullptr);
    EXPECT_NE(qobject_cast<AgentInspector*>(org.popover()->content()), nullptr);
    // A QPointer turns null when the popover is deleted, so the later check can ask about it
    // without touching a dead object. It accepts either outcome, deleted or merely hidden.
    const QPointer<Popover> first = org.popover();
    QTest::mouseClick(org.zoom()->widget(), Qt::LeftButton, {}, onCanvas(org, scout.rect.center()));
    // Still one: the click on the team agent moved the inspect key without emitting nodeOpened.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(f.state.inspect(), QString("chart:alpha/scout"));
    EXPECT_EQ(org.popoverKey(), "chart:alpha/scout");
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible()) << "one fleet popover at a time";
    auto* inspector = qobject_cast<AgentInspector*>(org.popover()->content());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->title(), "scout");
    ASSERT_NE(inspector->openButton(), nullptr);
    // The top box takes no click.
    QTest::mouseClick(org.zoom()->widget(), Qt::LeftButton, {},
                      onCanvas(org, QPointF(org.zoom()->chartSize().width() / 2, FleetOrgGeometry::margin + 20)));
    // The key is unchanged from the scout's click, so a click on the top box neither opens another
    // inspector nor clears the current one.
    EXPECT_EQ(f.state.inspect(), QString("chart:alpha/scout"));
    // Dismissed by the user, the key goes.
    emit org.popover()->closed();
    EXPECT_EQ(f.state.inspect(), std::nullopt);
}

TEST_F(FleetCharts, OrgChartOfOneAndOfTwoHundred)
{
    testshots::rerunAt(2);
    f.mission("solo", "Only one");
    f.make();
    FleetOrg org(*f.store, f.state, f.defaults);
    org.resize(600, 400);
    org.show();
    org.draw(f.nodes(), "Pim \u00B7 chief of staff", "Mac", std::nullopt, f.now);
    // The chart is smaller than the 600 by 400 widget, yet the scale stays at 1: a small chart is
    // not blown up to fill the space. The box's expected centre, 174, is half of 348.
    EXPECT_EQ(org.zoom()->chartSize(), QSizeF(348, 220));
    EXPECT_DOUBLE_EQ(org.zoom()->scale(), 1.0);
    const QRectF solo = target(org, "chart:solo/").rect;
    EXPECT_DOUBLE_EQ(solo.center().x(), 174) << "under the top box";
    drawn(org, "fleet-org-one");

    // A second rig, because the fixture's own has already been made with its single mission.
    fleettest::FleetRig big;
    for (int i = 0; i < 200; ++i)
        big.mission(QStringLiteral("m%1").arg(i, 3, 10, QChar('0')), "Mission " + QString::number(i),
                    i % 3 == 0 ? R"("satellites": [{"name": "scout", "sources": {"reddit": [], "web": []}}])" : "");
    big.make();
    FleetOrg wide(*big.store, big.state, big.defaults);
    wide.resize(900, 500);
    wide.show();
    wide.draw(big.nodes(), "Pim \u00B7 chief of staff", "Mac", std::nullopt, big.now);
    // One target for each of the 200 leads plus one for each scout. Scouts belong to missions 0,
    // 3, 6 up to 198, which makes 67. The top box adds none.
    EXPECT_EQ(wide.targets().size(), 200 + 67);
    // Fitted no smaller than readable words: the row of 200 scrolls instead of shrinking to dots.
    const double smallest = Look::font(wide.font(), Look::Text::caption2).pointSizeF();
    // The smallest text, once scaled, must not fall under the readable floor. If that font is
    // already below the floor at full size, its own size becomes the limit, so the scale must be
    // at least 1. For example, a 10 point font with a floor of 8 allows a scale down to 0.8. The
    // tiny subtraction absorbs rounding.
    EXPECT_GE(wide.zoom()->scale() * smallest, std::min(ChartZoom::readablePoints, smallest) - 1e-6);
    EXPECT_GT(wide.zoom()->horizontalScrollBar()->maximum(), 0) << "the row scrolls";
    const QImage img = drawn(wide, "fleet-org-200");
    EXPECT_FALSE(img.isNull());
}

TEST_F(FleetCharts, RadialCardsOnTheirCircle)
{
    testshots::rerunAt(2);
    f.fleet();
    f.make();
    FleetRadial radial(f.state, f.defaults);
    QObject::connect(&radial, &FleetRadial::nodeOpened, [&](const FleetNode& n) { opened.append(n); });
    radial.resize(1000, 720);
    radial.show();
    const QList<FleetNode> nodes = f.nodes();
    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        radial.setPalette(Palette::qpalette(s));
        radial.draw(nodes, "Pim", 0, "Mac \u00B7 Phone", QString("charlie"), f.now);
        const QImage img = drawn(radial, QStringLiteral("fleet-radial-") + nameOf(s));
        // The map has one target for each mission, in the order of the nodes, so index i serves
        // for the target, the node and the expected place. Team agents are drawn as dots without
        // targets of their own.
        ASSERT_EQ(radial.targets().size(), 6);
        for (qsizetype i = 0; i < 6; ++i) {
            const QRectF r = radial.targets()[i].rect;
            EXPECT_NEAR(r.center().x(), FleetRadialGeometry::mission(i, 6).x(), 0.01) << i;
            EXPECT_NEAR(r.center().y(), FleetRadialGeometry::mission(i, 6).y(), 0.01) << i;
            const bool focused = nodes[i].agent.name == "charlie";
            // Comparing with the flag checks both ways: charlie's card must have the accent edge
            // and the other five must not. The sample lies half a point inside the top edge, so
            // that it falls on the border rather than on the ground outside.
            EXPECT_EQ(near(at(radial, img, QPointF(r.center().x(), r.top() + 0.5)), Palette::blue().in(s), 60), focused)
                << nameOf(s) << " " << i;
        }
        // The working scout's dot beyond the first mission.
        const QPointF scout = FleetRadialGeometry::member(FleetRadialGeometry::mission(0, 6), 0, 2);
        EXPECT_TRUE(near(at(radial, img, scout), Palette::working().in(s), 50)) << nameOf(s);
    }
    QTest::mouseClick(radial.zoom()->widget(), Qt::LeftButton, {}, onCanvas(radial, radial.targets()[2].rect.center()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].id, nodes[2].id);
    QTest::mouseClick(radial.zoom()->widget(), Qt::LeftButton, {}, onCanvas(radial, FleetRadialGeometry::centre()));
    EXPECT_EQ(opened.size(), 1) << "the middle card takes no click";
}

// The map of 200 missions as a person reads it: rings out from the circle, the words no smaller
// than the readable floor (the map scrolls past it), and every card in sight whole, its status
// dot showing (red for a mission in error) rather than covered by the next card.
TEST_F(FleetCharts, RadialOfTwoHundredStandsApartAndScrolls)
{
    testshots::rerunAt(2);
    many(200);
    f.make();
    FleetRadial radial(f.state, f.defaults);
    radial.resize(900, 600);
    radial.show();
    const QList<FleetNode> nodes = f.nodes();
    // Must be the same font the cards use for their titles, because the position of each status
    // dot is worked out below from the width of the title.
    const QFont title = Look::font(radial.font(), Look::Text::callout, QFont::Medium);
    const double smallest = Look::font(radial.font(), Look::Text::caption2).pointSizeF();
    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        radial.setPalette(Palette::qpalette(s));
        radial.draw(nodes, "Pim", 0, "Mac", std::nullopt, f.now);
        ASSERT_EQ(radial.targets().size(), 200);
        Zoomable* z = radial.zoom();
        EXPECT_GE(z->scale() * smallest, std::min(ChartZoom::readablePoints, smallest) - 1e-6);
        EXPECT_GT(z->horizontalScrollBar()->maximum(), 0) << "the map scrolls";
        // Scrolled to the top ring: the first missions.
        z->horizontalScrollBar()->setValue(int(z->toView(radial.targets()[0].rect.center()).x()
                                               + z->horizontalScrollBar()->value() - z->viewport()->width() / 2));
        // The sideways value set just above adds the bar's current value, because toView() counts
        // from the visible edge. A card at view x 700 with the bar at 100, in a viewport 900 wide,
        // gives 700 + 100 - 450 = 350, which brings the card to the middle. The second scheme
        // starts with the bars already moved, so the sum matters there.
        z->verticalScrollBar()->setValue(0);
        const QImage img = drawn(radial, QStringLiteral("fleet-radial-rings-200-") + nameOf(s));
        const QRectF sight(QPointF(), QSizeF(z->viewport()->size()));
        int seen = 0, red = 0;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const QRectF r = radial.targets()[i].rect;
            // Cards cut by the viewport's edge are skipped, since their dot may lie outside the
            // grabbed image.
            if (!sight.contains(QRectF(z->toView(r.topLeft()), z->toView(r.bottomRight()))))
                continue;
            ++seen;
            // The dot before the title, as the card lays out its first row.
            const QRectF in = r.adjusted(8, 8, -8, -8);
            const QFontMetricsF tm(title);
            // The row is an 8 point dot, a 5 point gap and the title, centred as a whole. With a
            // title 60 wide and the card's centre at 100, the row is 73 wide and starts at 63.5,
            // so the dot's centre is at 67.5.
            const double left = in.center().x() - (8 + 5 + tm.horizontalAdvance(nodes[i].title)) / 2;
            const QColor dot = at(radial, img, QPointF(left + 4, in.top() + tm.height() / 2));
            // Repeats the rule by which many() gives a mission its failed pull; the two must
            // change together.
            const bool error = i % 4 == 1;
            const bool isRed = dot.red() > dot.green() + 60 && dot.red() > dot.blue() + 60;
            EXPECT_EQ(isRed, error) << nameOf(s) << " mission " << i << " dot " << dot.name().toStdString();
            red += isRed;
        }
        // Without these two counts the loop would pass even if no card were in sight, or if no
        // mission in error were among those looked at.
        EXPECT_GE(seen, 4) << nameOf(s);
        EXPECT_GE(red, 1) << nameOf(s);
    }
}

TEST_F(FleetCharts, TeamsGroupsAndTheirClicks)
{
    testshots::rerunAt(2);
    many(12);
    f.make();
    // The last argument is a factory for a widget about an agent. A plain label is enough here,
    // and the parent passed to it takes ownership of the label.
    FleetTeams teams(*f.store, f.state, f.defaults,
                     [](const Agent& a, QWidget* parent) -> QWidget* { return new QLabel(a.name, parent); });
    QObject::connect(&teams, &FleetTeams::nodeOpened, [&](const FleetNode& n) { opened.append(n); });
    teams.resize(1200, 520);
    teams.show();
    const QList<FleetNode> nodes = f.nodes();
    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        teams.setPalette(Palette::qpalette(s));
        teams.draw(nodes, "Pim \u00B7 chief of staff", "Mac", QString("m004"), f.now);
        drawn(teams, QStringLiteral("fleet-teams-") + nameOf(s));
    }
    EXPECT_EQ(teams.zoom()->chartSize(), FleetTeamsGeometry::content(FleetTeamsGeometry::groups(nodes)));
    // m000 leads the Ops team with two agents; its header opens the mission and its about card.
    const FleetChart::Target header = target(teams, "teams:m000:mission");
    ASSERT_FALSE(header.rect.isEmpty());
    QTest::mouseClick(teams.zoom()->widget(), Qt::LeftButton, {}, onCanvas(teams, header.rect.center()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].id, "m000");
    EXPECT_EQ(f.state.inspect(), QString("teams:m000:mission"));
    const FleetChart::Target lead = target(teams, "teams:m000:lead");
    QTest::mouseClick(teams.zoom()->widget(), Qt::LeftButton, {}, onCanvas(teams, lead.rect.center()));
    // Unlike in the org chart, a click on the lead does not open the mission here: that belongs to
    // the header, and the lead only moves the inspect key to itself.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(f.state.inspect(), QString("teams:m000:lead"));
    EXPECT_NE(qobject_cast<AgentInspector*>(teams.popover()->content()), nullptr);
    const FleetChart::Target member = target(teams, "teams:m000/critic");
    EXPECT_EQ(member.rect.size(), FleetTeamsGeometry::agent);
    // Two agents of width w with a gap of 10 span 2w + 10, so a centred lead starts (w + 10) / 2
    // from the left and the second agent starts at w + 10. The difference is again (w + 10) / 2:
    // for w = 100, the starts are 55 and 110.
    EXPECT_EQ(member.rect.left() - lead.rect.left(), (FleetTeamsGeometry::agent.width() + 10) / 2)
        << "the lead stands centred over its two agents";
}

TEST_F(FleetCharts, EveryChartOverOneTwelveAndTwoHundredMissions)
{
    testshots::rerunAt(2);
    for (int count : {1, 12, 200}) {
        // Each count gets its own rig, so missions from a smaller fleet don't carry over into a
        // larger one. The data follows the same remainders as many(), but with one team agent
        // instead of two.
        fleettest::FleetRig fleet;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("m%1").arg(i, 3, 10, QChar('0'));
            QByteArray more;
            if (i % 3 == 0)
                more = R"("satellites": [{"name": "scout", "sources": {"reddit": [], "web": []}}])";
            if (i % 5 == 0)
                more += QByteArray(more.isEmpty() ? "" : ", ") + R"("circle": "Ops")";
            fleet.mission(name, "Mission " + QString::number(i), more);
            if (i % 4 == 1)
                fleet.pull(name, "20261215-080000", "error");
        }
        fleet.make();
        const QList<FleetNode> nodes = fleet.nodes();
        FleetOrg org(*fleet.store, fleet.state, fleet.defaults);
        // The factory is left empty because this test draws the teams chart but never clicks in
        // it.
        FleetTeams teams(*fleet.store, fleet.state, fleet.defaults, {});
        FleetRadial radial(fleet.state, fleet.defaults);
        const QList<std::pair<const char*, FleetChart*>> charts{{"org", &org}, {"teams", &teams}, {"radial", &radial}};
        for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
            useScheme(s);
            for (const auto& [name, chart] : charts) {
                chart->setPalette(Palette::qpalette(s));
                chart->resize(900, 600);
                chart->show();
                // All three charts are redrawn on every pass, though only the current one is shown
                // and grabbed. It is resized and shown beforehand, so its draw happens at the size
                // being tested.
                org.draw(nodes, "Pim \u00B7 chief of staff", "Mac", std::nullopt, fleet.now);
                teams.draw(nodes, "Pim \u00B7 chief of staff", "Mac", std::nullopt, fleet.now);
                radial.draw(nodes, "Pim", 0, "Mac", std::nullopt, fleet.now);
                const QString label = QStringLiteral("fleet-%1-%2-%3").arg(name).arg(count).arg(nameOf(s));
                const QImage img = drawn(*chart, label);
                // This pixel near the bottom left corner stands for the background in the
                // comparisons that follow, so the check depends on the charts leaving that corner
                // empty.
                const QRgb ground = img.pixel(2, img.height() - 3);
                int drawnPixels = 0;
                // Looks at every second pixel both ways, a quarter of the image, which is enough
                // to tell a drawn chart from a blank one.
                for (int y = 0; y < img.height(); y += 2)
                    for (int x = 0; x < img.width(); x += 2)
                        drawnPixels += testpictures::standsOut(img.pixel(x, y), ground, 6) ? 1 : 0;
                EXPECT_GT(drawnPixels, 100) << label.toStdString();
                // Every place that takes a click shows something (the first dozen of them), where
                // the chart is drawn large enough for a box to be more than a speck.
                const bool legible = chart->zoom()->scale() > 0.2;
                int checked = 0;
                for (const FleetChart::Target& t : legible ? chart->targets() : QList<FleetChart::Target>()) {
                    // Targets out of sight count towards the twelve as well, because the counter
                    // moves on before the visibility check. On a scrolled chart fewer than twelve
                    // may therefore be sampled.
                    if (checked++ == 12)
                        break;
                    const QPointF centre = chart->zoom()->toView(t.rect.center());
                    if (!QRectF(chart->zoom()->viewport()->rect()).contains(centre))
                        continue;
                    EXPECT_TRUE(testpictures::standsOut(at(*chart, img, t.rect.center()).rgb(), ground, 6))
                        << label.toStdString() << " target " << checked;
                }
                // A mission in error shows its red (a box's edge in the org chart, a dot on the map).
                // On the map of 200 the cards stand over each other, later ones on top.
                if (count == 12 && std::string_view(name) != "teams") {
                    int red = 0;
                    // Reads every pixel instead of every second one, because a box's edge or a
                    // small dot could slip between coarser samples. With 12 missions, numbers 1, 5
                    // and 9 are in error.
                    for (int y = 0; y < img.height(); y += 1)
                        for (int x = 0; x < img.width(); x += 1)
                            red += img.pixelColor(x, y).red() > img.pixelColor(x, y).green() + 60
                                   && img.pixelColor(x, y).red() > img.pixelColor(x, y).blue() + 60;
                    EXPECT_GT(red, 0) << label.toStdString();
                }
                // Leaves only the next chart visible on the following pass.
                chart->hide();
            }
        }
    }
}
