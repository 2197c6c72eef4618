// The fleet pane and its outline, card and table layouts over a fixture fleet: what the header
// says and does, what each layout draws (its dots, focus marks and cards, by their pixels, at
// device pixel ratios 1 and 2 and in both schemes, with a screenshot of each), and which clicks
// and keys open a mission.
#include "base/agent_window/agent_window_settings.h"
#include "base/fleet/chart_zoom.h"
#include "gui/fleet/fleet_board.h"
#include "gui/fleet/fleet_org.h"
#include "gui/fleet/fleet_outline.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/fleet/fleet_radial.h"
#include "gui/fleet/fleet_rig.h"
#include "gui/fleet/fleet_table.h"
#include "gui/fleet/fleet_teams.h"
#include "gui/look/look_env.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/look.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the pane tests. A test first writes its missions, stored settings and selection into
// `f`, then calls open(), which builds the store and the pane over them. The assertions then read
// either the state that clicks change or the pixels of a grab taken by shot(), with px() turning
// widget points into pixels of that image.
class FleetViews : public LookTest {
protected:
    fleettest::FleetRig f;
    // Declared after `f` on purpose: members are destroyed in reverse order, so the pane goes
    // before the store, state and settings it was built on.
    std::unique_ptr<FleetPane> pane;

    FleetPane& open(int w = 760, int h = 520)
    {
        f.make();
        pane = std::make_unique<FleetPane>(*f.store, f.state, f.env());
        pane->resize(w, h);
        pane->show();
        // Events run once so the shown pane gets its size before refresh(), and once more after it
        // for whatever the refresh posted. Tests can then read geometry straight away.
        QCoreApplication::processEvents();
        pane->refresh();
        QCoreApplication::processEvents();
        return *pane;
    }
    // Finds a menu entry by its exact text, the ellipsis character included. Callers trigger the
    // result without a null check, so the text must be one the menu holds at that moment.
    QAction* item(QToolButton* b, const QString& text)
    {
        for (QAction* a : b->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The pane drawn as a window shows it.
    QImage shot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage img = pane->grab().toImage();
        // The ratio goes into the name so that runs at different ratios keep separate pictures,
        // such as `fleet-outline-narrow@1` and `fleet-outline-narrow@2`.
        save(img, name + QStringLiteral("@") + QString::number(testshots::ratio()));
        return img;
    }
    // A point of a widget inside the pane, in the grab's pixels.
    QPoint px(QWidget* w, QPointF at) const
    {
        // The fraction is added after the whole-number mapping and rounded only at the end, so
        // half points survive at ratio 2. A widget at (10, 20) and the point (5, 5.5) give (15,
        // 25.5), which is pixel (30, 51).
        const QPointF p = QPointF(w->mapTo(pane.get(), QPoint(0, 0))) + at;
        return (p * pane->devicePixelRatioF()).toPoint();
    }
};

// A colour as it shows drawn over `ground` (the dimmed colours are see-through).
QColor fleetOver(const QColor& top, const QColor& ground)
{
    // Plain source-over blending on an opaque ground, channel by channel. Red 1.0 at alpha 0.5
    // over red 0.2 gives 0.5 + 0.1 = 0.6. With alpha 1 the result is `top` itself.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + ground.redF() * (1 - a), top.greenF() * a + ground.greenF() * (1 - a),
                            top.blueF() * a + ground.blueF() * (1 - a));
}

// The pointer leads into the list passed in, so it is good only while that list lives and is
// unchanged. An unknown id gives null.
const FleetNode* fleetViewNode(const QList<FleetNode>& nodes, const QString& id)
{
    for (const FleetNode& n : nodes)
        if (n.id == id)
            return &n;
    return nullptr;
}

} // namespace

// open() runs without fleet(), so the store has no missions. The pane then shows its text in place
// of a chart and hides the meeting menu, while the layout button still names the default layout.
TEST_F(FleetViews, HeaderWithNothingInFlight)
{
    FleetPane& p = open();
    EXPECT_TRUE(p.emptyText()->isVisible());
    EXPECT_EQ(p.emptyText()->text(), "Nothing in flight. New mission to launch one.");
    EXPECT_EQ(p.chart(), nullptr);
    EXPECT_EQ(static_cast<ElidedLabel*>(p.flightLine())->text(), "How's teamwork? Nothing up");
    EXPECT_FALSE(p.meetingMenu()->isVisible());
    EXPECT_EQ(p.layoutMenu()->text(), "Outline");
}

TEST_F(FleetViews, HeaderFlightMeetingsAndWindowButtons)
{
    f.fleet();
    FleetPane& p = open();
    // Five missions without the done marker, one of them a watch.
    EXPECT_EQ(static_cast<ElidedLabel*>(p.flightLine())->text(),
              QString::fromUtf8("How's teamwork? 5 up \u00B7 1 watching"));
    EXPECT_EQ(p.flightLine()->toolTip(), static_cast<ElidedLabel*>(p.flightLine())->text());
    ASSERT_TRUE(p.meetingMenu()->isVisible());
    QStringList items;
    for (QAction* a : p.meetingMenu()->menu()->actions())
        items.append(a->isSeparator() ? QStringLiteral("--") : a->text());
    // One entry per distinct circle, with Home ahead of Tech although fleet() writes the Tech
    // mission first. Missions without a circle add no entry.
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Team: Home\u2026"), QString::fromUtf8("Team: Tech\u2026"), "--",
                                  QString::fromUtf8("Pick who's in the room\u2026")}));
    item(p.meetingMenu(), QString::fromUtf8("Team: Tech\u2026"))->trigger();
    ASSERT_TRUE(f.state.meetingSetup());
    EXPECT_EQ(f.state.meetingSetup()->team, "Tech");
    // The id is kept before the second choice replaces the setup. Each request must carry a new
    // id, and an empty team stands for picking the people by hand.
    const QUuid first = f.state.meetingSetup()->id;
    item(p.meetingMenu(), QString::fromUtf8("Pick who's in the room\u2026"))->trigger();
    EXPECT_EQ(f.state.meetingSetup()->team, "");
    EXPECT_NE(f.state.meetingSetup()->id, first);

    EXPECT_EQ(p.fullToggle()->toolTip(), "Fill the window with the chart");
    p.fullToggle()->click();
    EXPECT_TRUE(f.state.chartFull());
    // The click changes the state at once, but the tooltip belongs to what the pane has drawn, so
    // it is read after a refresh.
    p.refresh();
    EXPECT_EQ(p.fullToggle()->toolTip(), "Back to the chart beside your reading");
    // Turned on first so that the close button has something to turn off. The chart still fills
    // the window from the click above, so one click on close has to clear both flags and store an
    // explicit false.
    f.state.setShowChart(true);
    p.closeButton()->click();
    EXPECT_FALSE(f.state.chartFull());
    EXPECT_FALSE(f.state.showChart());
    EXPECT_EQ(f.defaults.object(agent_window_settings::chart.key), QVariant(false));
}

// The menu's words and the stored keys differ: Cards is stored as `board`, People as `org` and Org
// by team as `teams`. The chart's type is checked right after each choice with no refresh between,
// so the swap has to be done by the time chart() returns.
TEST_F(FleetViews, TheLayoutMenuStoresTheChoiceAndAnUnknownValueDrawsTheOutline)
{
    f.fleet();
    FleetPane& p = open();
    QStringList labels;
    for (QAction* a : p.layoutMenu()->menu()->actions())
        labels.append(a->text());
    EXPECT_EQ(labels, (QStringList{"Outline", "Cards", "People", "Org by team", "Radial", "Table"}));
    item(p.layoutMenu(), "Cards")->trigger();
    EXPECT_EQ(f.defaults.stringValue("fleet.layout"), "board");
    EXPECT_NE(qobject_cast<FleetBoard*>(p.chart()), nullptr);
    EXPECT_EQ(p.layoutMenu()->text(), "Cards");
    item(p.layoutMenu(), "Table")->trigger();
    EXPECT_NE(qobject_cast<FleetTable*>(p.chart()), nullptr);
    item(p.layoutMenu(), "People")->trigger();
    EXPECT_EQ(f.defaults.stringValue("fleet.layout"), "org");
    EXPECT_NE(qobject_cast<FleetOrg*>(p.chart()), nullptr);
    item(p.layoutMenu(), "Org by team")->trigger();
    EXPECT_EQ(f.defaults.stringValue("fleet.layout"), "teams");
    EXPECT_NE(qobject_cast<FleetTeams*>(p.chart()), nullptr);
    item(p.layoutMenu(), "Radial")->trigger();
    EXPECT_NE(qobject_cast<FleetRadial*>(p.chart()), nullptr);
    // Keys are matched with their case, so `Org` is unknown although `org` is a layout. The first
    // value arrives while the radial chart is up and proves the switch to the outline; the other
    // two prove that it stays there.
    for (const char* other : {"Org", "", "Radial"}) {
        f.defaults.set("fleet.layout", QString(other));
        EXPECT_NE(qobject_cast<FleetOutline*>(p.chart()), nullptr) << other;
        EXPECT_EQ(p.layoutMenu()->text(), "Outline") << other;
    }
}

TEST_F(FleetViews, APickLeavesTheWholeWindowAndOpensTheMission)
{
    f.fleet();
    FleetPane& p = open();
    f.state.setShowChart(true);
    f.state.setChartFull(true);
    // The temporary list from nodes() lives until the end of this statement, so the pointer into
    // it holds for the whole call.
    p.pick(*fleetViewNode(f.nodes(), "bravo"));
    EXPECT_FALSE(f.state.chartFull());
    EXPECT_TRUE(f.state.showChart());
    EXPECT_EQ(f.state.selection(), HubState::Selection::mission("bravo"));
}

TEST_F(FleetViews, OutlineRowsFoldClickAndFollowTheWidth)
{
    testshots::rerunAt(2);
    f.fleet();
    FleetPane& p = open(760, 520);
    auto* outline = qobject_cast<FleetOutline*>(p.chart());
    ASSERT_NE(outline, nullptr);
    FleetOutlineModel& m = outline->outline();
    ASSERT_EQ(m.rowCount(), 6);
    // Looks rows up by id so the test does not depend on their order. An id that is not there
    // gives an invalid index, which a Qt model takes as its root, so rowCount() of it would count
    // the top level.
    const auto row = [&](const QString& id) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.node(m.index(r, 0))->id == id)
                return m.index(r, 0);
        return QModelIndex();
    };
    EXPECT_TRUE(m.hasChildren(row("alpha")));
    EXPECT_EQ(m.rowCount(row("alpha")), 2);
    EXPECT_TRUE(m.hasChildren(row("foxtrot"))) << "an empty team list still folds";
    EXPECT_EQ(m.rowCount(row("foxtrot")), 0);
    EXPECT_FALSE(m.hasChildren(row("echo")));
    EXPECT_TRUE(outline->oneLine(row("echo")));

    // A click on a lead's row opens it; a team agent's row does nothing.
    outline->expand(row("alpha"));
    QCoreApplication::processEvents();
    const QRect alphaRect = outline->visualRect(row("alpha"));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, alphaRect.center());
    EXPECT_EQ(f.state.selection(), HubState::Selection::mission("alpha"));
    // Cleared first, or the selection left by the click on alpha would hide whether the click on
    // the team agent's row did anything.
    f.state.setSelection(std::nullopt);
    const QModelIndex scout = m.index(0, 0, row("alpha"));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(scout).center());
    EXPECT_EQ(f.state.selection(), std::nullopt);
    // Return on the current lead opens it too.
    outline->setFocus();
    outline->setCurrentIndex(row("charlie"));
    QTest::keyClick(outline, Qt::Key_Return);
    EXPECT_EQ(f.state.selection(), HubState::Selection::mission("charlie"));

    // The focused lead's row stands on the accent; its team rows and the others do not.
    f.state.setSelection(HubState::Selection::mission("alpha"));
    p.refresh();
    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        pane->setPalette(Palette::qpalette(s));
        p.refresh();
        const QImage img = shot(QStringLiteral("fleet-outline-") + nameOf(s));
        // The rectangles are read after shot(), which runs pending events, so they match the
        // layout in the image. Grounds are sampled 2 points in from a row's top right corner, away
        // from its dot at the left.
        const QRect a = outline->visualRect(row("alpha"));
        const QRect c = outline->visualRect(row("charlie"));
        const QRect sc = outline->visualRect(scout);
        const QColor ground = img.pixelColor(px(outline->viewport(), QPointF(a.right() - 2, a.top() + 2)));
        const QColor plain = img.pixelColor(px(outline->viewport(), QPointF(c.right() - 2, c.top() + 2)));
        const QColor member = img.pixelColor(px(outline->viewport(), QPointF(sc.right() - 2, sc.top() + 2)));
        EXPECT_FALSE(near(ground, plain, 6)) << nameOf(s) << ": the focused row has its own ground";
        EXPECT_TRUE(near(member, plain, 6)) << nameOf(s) << ": a team agent's row is never marked";
        // Compares channels instead of naming a colour, so the same check serves the light and the
        // dark scheme.
        EXPECT_GT(ground.blue(), ground.red()) << nameOf(s) << ": the accent tints the ground";
        // The dot of the working team agent is the working yellow, the error one red.
        const QColor scoutDot
            = img.pixelColor(px(outline->viewport(), QPointF(sc.left() + 4 + 4, sc.center().y() + 0.5)));
        // The yellow comes from the working pull that fleet() files under alpha with `scout` as
        // its satellite. Charlie's red comes from its pull with the status error.
        EXPECT_TRUE(near(scoutDot, Palette::working().in(s), 40)) << nameOf(s);
        const QColor errorDot
            = img.pixelColor(px(outline->viewport(), QPointF(c.left() + 4 + 4, c.center().y() + 0.5)));
        EXPECT_TRUE(near(errorDot, Palette::red().in(s), 40)) << nameOf(s);
    }

    // Narrow, a row takes two lines, with the details in one text.
    const int wide = outline->visualRect(row("alpha")).height();
    pane->resize(330, 520);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outline->oneLine(row("alpha")));
    EXPECT_GT(outline->visualRect(row("alpha")).height(), wide);
    shot("fleet-outline-narrow");
}

TEST_F(FleetViews, CardsDrawEveryMissionWithItsStatusAndTheFocusBorder)
{
    testshots::rerunAt(2);
    f.fleet();
    // Stored before open(), so the pane comes up with the cards and needs no menu choice.
    f.defaults.set("fleet.layout", QStringLiteral("board"));
    f.state.setSelection(HubState::Selection::mission("bravo"));
    FleetPane& p = open(520, 640); // 492 inside: two columns
    auto* board = qobject_cast<FleetBoard*>(p.chart());
    ASSERT_NE(board, nullptr);
    const QList<QRectF> cards = board->cards();
    ASSERT_EQ(cards.size(), 6);
    // The two checks together mean exactly two columns: the second card shares the first one's
    // top, and the third is back at the first one's left edge.
    EXPECT_EQ(cards[1].top(), cards[0].top()) << "two columns";
    EXPECT_EQ(cards[2].left(), cards[0].left());
    const QList<FleetNode>& nodes = board->nodes();

    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        pane->setPalette(Palette::qpalette(s));
        p.refresh();
        const QImage img = shot(QStringLiteral("fleet-cards-") + nameOf(s));
        EXPECT_EQ(p.flightLine()->palette().color(QPalette::WindowText), Look::secondary(Palette::qpalette(s)))
            << nameOf(s) << ": the flight line follows the scheme";
        QWidget* grid = board->grid();
        const QColor gap = img.pixelColor(px(grid, QPointF(cards[0].right() + 6, cards[0].center().y())));
        for (qsizetype i = 0; i < cards.size() && i < 4; ++i) {
            const QRectF c = cards[i];
            // Inside the card, away from its text: the card's own fill.
            const QColor fill = img.pixelColor(px(grid, QPointF(c.center().x(), c.bottom() - 30)));
            EXPECT_FALSE(near(fill, gap, 2)) << nameOf(s) << " card " << i;
            // The status dot in the header's right end.
            const QColor dot = img.pixelColor(px(grid, QPointF(c.right() - 12 - 4.5, c.top() + 12 + 12)));
            EXPECT_TRUE(near(dot, fleetOver(FleetNode::color(nodes[i].status).in(s), fill), 48))
                << nameOf(s) << " " << nodes[i].id.toStdString() << " " << nodes[i].status.toStdString() << " "
                << dot.name().toStdString();
            // The focus border: the accent on the focused card's edge only.
            const QColor edge = img.pixelColor(px(grid, QPointF(c.center().x(), c.top() + 0.25)));
            const bool focused = nodes[i].agent.name == "bravo";
            // Compared with `focused` instead of just expected true, so it fails both when bravo's
            // card lacks the accent and when another card has it.
            EXPECT_EQ(near(edge, Palette::blue().in(s), 60), focused)
                << nameOf(s) << " card " << i << " " << edge.name().toStdString();
        }
    }
    // A click on a card opens it; one in the gap between cards does nothing.
    f.state.setSelection(std::nullopt);
    // The same spot the gap colour was read from, 6 points right of the first card. The bravo
    // selection had to be cleared for this check to mean anything.
    QTest::mouseClick(board->grid(), Qt::LeftButton, {}, QPoint(int(cards[0].right()) + 6, int(cards[0].center().y())));
    EXPECT_EQ(f.state.selection(), std::nullopt);
    QTest::mouseClick(board->grid(), Qt::LeftButton, {}, cards[3].center().toPoint());
    EXPECT_EQ(f.state.selection(), HubState::Selection::mission(nodes[3].agent.name));
}

TEST_F(FleetViews, TableColumnsCellsAndWhereAClickOpens)
{
    testshots::rerunAt(2);
    f.fleet();
    f.defaults.set("fleet.layout", QStringLiteral("table"));
    f.state.setSelection(HubState::Selection::mission("delta"));
    FleetPane& p = open(900, 420);
    auto* table = qobject_cast<FleetTable*>(p.chart());
    ASSERT_NE(table, nullptr);
    FleetTableModel& m = table->table();
    QStringList headers;
    for (int c = 0; c < m.columnCount(); ++c)
        headers.append(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_EQ(headers, (QStringList{"Mission", "Kind", "Sources", "Schedule", "Last", "Next", "Status"}));
    // Mission and Sources are left out because their widths are not fixed here. The five listed
    // take 480 points, which leaves them at most 420 of the pane's 900.
    const struct {
        int column, width;
    } fixed[] = {{1, 60}, {3, 130}, {4, 110}, {5, 110}, {6, 70}};
    for (const auto& c : fixed)
        EXPECT_EQ(table->horizontalHeader()->sectionSize(c.column), c.width);
    ASSERT_EQ(m.rowCount(), 6);
    int delta = -1;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.nodes()[r].id == "delta")
            delta = r;
    // Stops the test before a row of -1 could reach the model. Delta is the mission that fleet()
    // gives a `done` file, and both its Next and its Status read as complete.
    ASSERT_GE(delta, 0);
    EXPECT_EQ(m.text(delta, FleetTableModel::next), "complete");
    EXPECT_EQ(m.text(delta, FleetTableModel::status), "complete");
    EXPECT_EQ(m.text(delta, FleetTableModel::kind), "Task");

    // The focused mission's title is bold, so its clickable stack is wider than the same title
    // drawn plain would be.
    QFont plain = table->font();
    const int plainWidth = 8 + 6 + QFontMetrics(plain).horizontalAdvance(m.nodes()[delta].title);
    EXPECT_GT(table->missionStack(delta).width(), plainWidth);

    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        pane->setPalette(Palette::qpalette(s));
        p.refresh();
        const QImage img = shot(QStringLiteral("fleet-table-") + nameOf(s));
        for (int r = 0; r < m.rowCount(); ++r) {
            const QRect stack = table->missionStack(r);
            const QColor dot
                = img.pixelColor(px(table->viewport(), QPointF(stack.left() + 4, stack.center().y() + 0.5)));
            // Taken in the stack's corner, clear of the dot, to get the row's own ground for
            // blending. The focused row may differ from the others, so it is read afresh for each
            // row.
            const QColor row = img.pixelColor(px(table->viewport(), QPointF(stack.left() + 1, stack.top() + 2)));
            EXPECT_TRUE(near(dot, fleetOver(FleetNode::color(m.nodes()[r].status).in(s), row), 48))
                << nameOf(s) << " row " << r << " " << m.nodes()[r].status.toStdString();
        }
    }

    // Only the dot and title open the mission.
    f.state.setSelection(std::nullopt);
    const QRect kind = table->visualRect(m.index(1, FleetTableModel::kind));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, kind.center());
    const QRect missionCell = table->visualRect(m.index(1, FleetTableModel::mission));
    // Near the cell's right end, past the title, so it lies in the Mission column but outside the
    // clickable stack. One check after both clicks is enough, as either of them opening a mission
    // would leave a selection.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(missionCell.right() - 3, missionCell.center().y()));
    EXPECT_EQ(f.state.selection(), std::nullopt);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->missionStack(1).center());
    EXPECT_EQ(f.state.selection(), HubState::Selection::mission(m.nodes()[1].agent.name));
}

// The six layouts as a person meets them with 12 missions and with 200, at both ratios and with
// a screenshot of each: People and Org by team fitted no smaller than 9-point words (a larger
// chart scrolls), their zoom bar never over the chart, and the Table's Mission column as wide as
// its titles.
TEST_F(FleetViews, SixLayoutsWithTwelveAndTwoHundredMissions)
{
    testshots::rerunAt(2);
    const QStringList teams{"Tech", "Home", "News", "Garden"};
    // Kept outside the loop so the second round adds to the first: it writes m000 to m011, then
    // m012 to m199, and open() builds a new store over all of them each time.
    int made = 0;
    for (int count : {12, 200}) {
        for (; made < count; ++made) {
            // Every third mission has no team and the rest take one by remainder: 0 is Tech, 1
            // Home, 2 none, 3 Garden, 4 Tech again. Among the first 12, each team gets two
            // missions and four have none.
            const QString circle = made % 3 == 2 ? QString() : teams.at(made % teams.size());
            f.mission(QStringLiteral("m%1").arg(made, 3, 10, QChar('0')),
                      QStringLiteral("Daily digest of the news %1").arg(made + 1),
                      circle.isEmpty() ? QByteArray() : QByteArray(R"("circle": ")") + circle.toUtf8() + "\"");
        }
        open(900, 560);
        const double smallest = Look::font(pane->font(), Look::Text::caption2).pointSizeF();
        for (FleetLayout layout : FleetLayouts::all()) {
            const QString name = FleetLayouts::raw(layout);
            SCOPED_TRACE(QStringLiteral("%1 missions, %2").arg(count).arg(name).toStdString());
            pane->setLayout(layout);
            pane->refresh();
            // The chart of the layout before goes at once, as it does in the running app.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Qt does not carry out deferred deletes in a plain processEvents() call like this
            // one, hence the separate call before it.
            QCoreApplication::processEvents();
            shot(QStringLiteral("fleet-%1-%2").arg(name).arg(count));
            if (auto* chart = qobject_cast<FleetChart*>(pane->chart())) {
                Zoomable* z = chart->zoom();
                ASSERT_NE(z, nullptr);
                // Zero is the stored value for fit mode, so the scale checked next is the one the
                // chart chose for itself.
                EXPECT_EQ(z->stored(), 0) << "fitted";
                // The smaller of the two limits applies, since words already below the readable
                // size cannot be asked to grow. With 10-point words and a limit of 9 the scale
                // must be at least 0.9; with 8-point words it must be at least 1. The tiny margin
                // absorbs rounding.
                EXPECT_GE(z->scale() * smallest, std::min(ChartZoom::readablePoints, smallest) - 1e-6)
                    << "the boxes' words at " << z->scale() * smallest << " points";
                // Mapped into the zoom container's coordinates, the ones the viewport's geometry
                // is given in, so the two rectangles can be compared.
                const QRect bar(z->zoomBar()->mapTo(z, QPoint(0, 0)), z->zoomBar()->size());
                EXPECT_FALSE(bar.intersects(z->viewport()->geometry())) << "the zoom bar over the chart";
            }
            if (auto* table = qobject_cast<FleetTable*>(pane->chart())) {
                // Measured in bold because a focused mission's title is drawn bold and takes more
                // room; a column that holds this holds the plain title too.
                QFont bold = table->font();
                bold.setBold(true);
                for (int r = 0; r < table->table().rowCount(); ++r) {
                    const QString title = table->table().nodes()[r].title;
                    const QRect cell = table->visualRect(table->table().index(r, FleetTableModel::mission));
                    if (!cell.isValid())
                        continue; // scrolled out of sight
                    // The title needs 22 points besides its own width, so one 180 points wide asks
                    // for a cell of at least 202.
                    EXPECT_GE(cell.width(), 4 + 8 + 6 + QFontMetrics(bold).horizontalAdvance(title) + 4)
                        << title.toStdString() << " cut";
                }
            }
        }
    }
}
