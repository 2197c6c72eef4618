// The fleet's two controls: the pop-up menu button (its fixed width, the menu it opens and
// closes by mouse and keyboard, the choice it reports, its hover tint by pixels) and the zoom
// container (fit, the bar's steps, a zoom that keeps the point under the pointer, clicks in
// the chart's own points, separate keys, and where a chart larger than its space opens).
#include "base/foundation/setting.h"
#include "gui/fleet/pop_up.h"
#include "gui/fleet/zoomable.h"
#include "gui/look/look_env.h"
#include "gui/shell/look.h"
#include "platform/defaults.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class FleetControls : public LookTest {
protected:
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.fleetcontrols"), settings.path() + "/d.json"};
};

const QList<PopUp::Option> kEfforts{{"", "Default"}, {"low", "Low"}, {"high", "High (thinks longer)"}};

QString effortLabel(const QString& id)
{
    if (id.isEmpty())
        return QStringLiteral("Default");
    if (id == "low")
        return QStringLiteral("Low");
    if (id == "high")
        return QStringLiteral("High");
    return id;
}

QMenu* fleetOpenMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

} // namespace

TEST_F(FleetControls, PopUpKeepsOneWidthAndReportsTheChoice)
{
    QWidget host;
    auto* pop = new PopUp(&host);
    QStringList picked;
    QObject::connect(pop, &PopUp::picked, [&](const QString& id) { picked.append(id); });
    pop->set("low", kEfforts, effortLabel);
    const int width = pop->sizeHint().width();
    pop->set("", kEfforts, effortLabel);
    EXPECT_EQ(pop->sizeHint().width(), width) << "the width is the widest label's, whatever is chosen";
    EXPECT_EQ(pop->shown(), "Default");
    // The menu titles do not size it; a longer text among `sizedBy` does.
    const QFontMetrics fm(pop->font());
    EXPECT_LT(width, 8 + fm.horizontalAdvance("High (thinks longer)") + 6 + 16 + 3);
    pop->set("", kEfforts, effortLabel, {"Claude Code's default"});
    EXPECT_EQ(pop->sizeHint().width(), 8 + fm.horizontalAdvance("Claude Code's default") + 6 + 16 + 3);
    // A value no option has still shows its label; no options still show it.
    pop->set("max", {}, effortLabel);
    EXPECT_EQ(pop->shown(), "max");
    EXPECT_EQ(pop->sizeHint().width(), 8 + fm.horizontalAdvance("max") + 6 + 16 + 3);

    pop->set("low", kEfforts, effortLabel);
    host.show();
    // The mouse opens the menu; its entries are the options' titles, with no check mark.
    QTest::mouseClick(pop, Qt::LeftButton);
    QMenu* menu = fleetOpenMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* a : menu->actions()) {
        titles.append(a->text());
        EXPECT_FALSE(a->isChecked());
    }
    EXPECT_EQ(titles, (QStringList{"Default", "Low", "High (thinks longer)"}));
    EXPECT_EQ(menu->activeAction(), menu->actions()[1]) << "it opens at the current choice";
    menu->actions()[1]->trigger();
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, QStringList{"low"}) << "choosing the current entry reports it again";
    EXPECT_EQ(pop->value(), "low") << "the control holds no value of its own";

    // The keyboard: Space opens, Down and Return choose, Escape closes without a choice.
    pop->setFocus();
    QTest::keyClick(pop, Qt::Key_Space);
    menu = fleetOpenMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, (QStringList{"low", "high"}));
    EXPECT_EQ(fleetOpenMenu(), nullptr);
    QTest::keyClick(pop, Qt::Key_Return);
    menu = fleetOpenMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(fleetOpenMenu(), nullptr);
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(pop->menu(), nullptr);
}

TEST_F(FleetControls, PopUpTintMovesFromTheChevronToTheWholeControlUnderThePointer)
{
    testshots::rerunAt(2);
    for (Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        QWidget host;
        host.setPalette(Palette::qpalette(s));
        host.setAutoFillBackground(true);
        auto* pop = new PopUp(&host);
        pop->set("low", kEfforts, effortLabel);
        pop->move(10, 10);
        host.resize(pop->sizeHint() + QSize(20, 20));
        host.show();
        QCoreApplication::processEvents();
        const qreal r = host.devicePixelRatioF();
        EXPECT_DOUBLE_EQ(r, testshots::ratio());
        const auto at = [&](const QImage& img, double x, double y) {
            return img.pixelColor(QPointF((10 + x) * r, (10 + y) * r).toPoint());
        };
        // Wherever the pointer was left, the control starts at rest.
        QEvent away(QEvent::Leave);
        QCoreApplication::sendEvent(pop, &away);
        const QSize size = pop->size();
        // A point inside the chevron's square but off its symbol, and one in the text box's gap.
        const double chevronX = size.width() - 3 - 16 + 1.5, chevronY = size.height() / 2.0 - 8 + 1.5;
        const QImage rest = host.grab().toImage();
        const QColor ground = at(rest, -5, -5);
        EXPECT_FALSE(near(at(rest, chevronX, chevronY), ground, 3)) << nameOf(s) << ": the chevron's square is tinted";
        EXPECT_TRUE(near(at(rest, 3, size.height() / 2.0), ground, 3)) << nameOf(s) << ": the control is not";

        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(pop, &enter);
        EXPECT_TRUE(pop->hovered());
        const QImage hover = host.grab().toImage();
        EXPECT_FALSE(near(at(hover, 3, size.height() / 2.0), ground, 3)) << nameOf(s) << ": under the pointer it is";
        save(rest, QStringLiteral("fleet-popup-%1-rest@%2").arg(nameOf(s)).arg(r));
        save(hover, QStringLiteral("fleet-popup-%1-hover@%2").arg(nameOf(s)).arg(r));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(pop, &leave);
        EXPECT_FALSE(pop->hovered());
    }
}

TEST_F(FleetControls, ZoomFitsStepsAndKeepsThePointUnderThePointer)
{
    Zoomable z(Zoomable::orgKey, defaults);
    QList<QPointF> clicks;
    z.setChart(
        QSizeF(1000, 500), [](QPainter& p, const QRectF&) { p.fillRect(QRectF(0, 0, 1000, 500), Qt::gray); },
        [&](const QPointF& at) { clicks.append(at); });
    z.show();
    // A viewport of 808 × 408: the chart fits at 0.8.
    z.resize(808 + (z.width() - z.viewport()->width()), 408 + (z.height() - z.viewport()->height()));
    QCoreApplication::processEvents();
    ASSERT_EQ(z.viewport()->size(), QSize(808, 408));
    EXPECT_DOUBLE_EQ(z.scale(), 0.8);
    EXPECT_EQ(z.percentLabel()->text(), "80%");
    EXPECT_EQ(z.fitButton()->text(), "Fitted");
    EXPECT_FALSE(z.fitButton()->isEnabled());
    EXPECT_EQ(z.zoomInButton()->toolTip(), "Zoom in");
    EXPECT_EQ(z.zoomOutButton()->toolTip(), "Zoom out");
    // The bar stands at the top right, in its band above the visible area, over none of it.
    EXPECT_EQ(z.zoomBar()->geometry().right(), z.viewport()->geometry().right() - 4);
    EXPECT_EQ(z.zoomBar()->geometry().bottom(), z.viewport()->geometry().top() - 5);
    EXPECT_FALSE(z.zoomBar()->geometry().intersects(z.viewport()->geometry()));

    z.zoomInButton()->click();
    EXPECT_DOUBLE_EQ(Setting<double>{Zoomable::orgKey}.get(defaults), 1.0);
    z.zoomInButton()->click();
    EXPECT_DOUBLE_EQ(Setting<double>{Zoomable::orgKey}.get(defaults), 1.25);
    EXPECT_EQ(z.percentLabel()->text(), "125%");
    EXPECT_EQ(z.fitButton()->text(), "Fit");
    EXPECT_TRUE(z.fitButton()->isEnabled());
    EXPECT_FALSE(defaults.contains(Zoomable::teamsKey)) << "each chart keeps its own zoom";

    // Ctrl and the wheel zoom about the pointer: the chart point under it stays there.
    const QPointF pointer(300, 200);
    const QPointF under = z.toChart(pointer);
    QWheelEvent wheel(pointer, z.viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(z.viewport(), &wheel);
    EXPECT_NEAR(z.scale(), 1.375, 1e-9);
    EXPECT_NEAR(z.toView(under).x(), pointer.x(), 1.0);
    EXPECT_NEAR(z.toView(under).y(), pointer.y(), 1.0);
    // A pinch follows the fingers without a limit, and stores a held value when it ends.
    z.pinch(10, pointer, false);
    EXPECT_EQ(z.percentLabel()->text(), "1375%");
    EXPECT_NEAR(z.toView(under).x(), pointer.x(), 1.0);
    z.pinch(10, pointer, true);
    EXPECT_DOUBLE_EQ(Setting<double>{Zoomable::orgKey}.get(defaults), 3.0);
    EXPECT_NEAR(z.toView(under).x(), pointer.x(), 1.0);

    // A click lands in the chart's own points.
    const QPointF view = z.toView(QPointF(500, 250));
    QTest::mouseClick(z.widget(), Qt::LeftButton, {}, z.widget()->mapFrom(z.viewport(), view.toPoint()));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_NEAR(clicks[0].x(), 500, 0.5);
    EXPECT_NEAR(clicks[0].y(), 250, 0.5);

    z.fitButton()->click();
    EXPECT_DOUBLE_EQ(Setting<double>{Zoomable::orgKey}.get(defaults), 0.0);
    EXPECT_DOUBLE_EQ(z.scale(), 0.8);
    // In fit mode the scale follows the space; a stored zoom does not.
    z.resize(z.width() - 400, z.height());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(z.scale(), 0.4);
    // A stored zoom that is no sound number fits.
    defaults.set(Zoomable::orgKey, -3.0);
    EXPECT_DOUBLE_EQ(z.scale(), 0.4);
}

TEST_F(FleetControls, ASmallChartStandsAtTheTopCentreAtItsOwnSize)
{
    Zoomable z(Zoomable::radialKey, defaults);
    z.setChart(QSizeF(200, 100), [](QPainter& p, const QRectF&) { p.fillRect(QRectF(0, 0, 200, 100), Qt::red); });
    z.resize(600, 400);
    z.show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(z.scale(), 1.0);
    const QImage img = z.viewport()->grab().toImage();
    const qreal r = z.viewport()->devicePixelRatioF();
    const double left = (z.viewport()->width() - 200) / 2.0;
    EXPECT_EQ(img.pixelColor(QPointF((left + 100) * r, 50 * r).toPoint()), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(QPointF((left - 3) * r, 50 * r).toPoint()), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(QPointF((left + 100) * r, 103 * r).toPoint()), QColor(Qt::red));
}

// A chart larger than its space opens on its home in the middle of the view (the top middle
// unless told, where the org and teams charts have the persona's box), not at its top left
// corner; it stays there through redraws and resizes until the user scrolls, and then stays
// where the user left it.
TEST_F(FleetControls, AWideChartOpensOnItsHome)
{
    defaults.set(Zoomable::orgKey, 1.0);
    defaults.set(Zoomable::radialKey, 1.0);
    const auto paint = [](QPainter& p, const QRectF&) { p.fillRect(QRectF(0, 0, 4000, 3000), Qt::blue); };
    struct Case {
        const char* what;
        std::optional<QPointF> home;
        QPointF inMiddle; // the chart point the view's middle shows across, and its top or middle down
    };
    const Case cases[]
        = {{"top middle", std::nullopt, {2000, 0}}, {"the map's middle", QPointF(2000, 1500), {2000, 1500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zoomable z(c.home ? Zoomable::radialKey : Zoomable::orgKey, defaults);
        z.setChart(QSizeF(4000, 3000), paint);
        if (c.home)
            z.setHome(*c.home);
        z.resize(600, 400);
        z.show();
        QCoreApplication::processEvents();
        ASSERT_DOUBLE_EQ(z.scale(), 1.0);
        const auto shows = [&](const QPointF& chart) {
            const QPointF middle(z.viewport()->width() / 2.0, z.viewport()->height() / 2.0);
            const QPointF seen = z.toChart(middle);
            const double down = c.home ? seen.y() : z.toChart(QPointF(middle.x(), 0)).y();
            return std::abs(seen.x() - chart.x()) <= 1 && std::abs(down - chart.y()) <= 1;
        };
        EXPECT_TRUE(shows(c.inMiddle)) << z.horizontalScrollBar()->value() << "," << z.verticalScrollBar()->value();
        z.setChart(QSizeF(4000, 3000), paint);
        z.resize(700, 450);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shows(c.inMiddle)) << "after a redraw and a resize";
        // The user scrolls: the view is theirs from then on.
        z.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(z.horizontalScrollBar()->value(), 0);
        z.setChart(QSizeF(4000, 3000), paint);
        z.resize(640, 420);
        QCoreApplication::processEvents();
        EXPECT_EQ(z.horizontalScrollBar()->value(), 0) << "where the user left it";
    }
}
