// The ring windows over the steps' controls and the bubble window's place, over a simulated
// desktop; what a ring draws at device pixel ratios 1 and 2, light and dark.
#include "gui/guide/guide_rings.h"
#include "base/foundation/point_text.h"
#include "base/guide/guide_scenes.h"
#include "base/guide/guide_settings.h"
#include "gui/guide/bubble_window.h"
#include "gui/guide/ring_view.h"
#include "platform/desktop.h"
#include "platform/screens.h"
#include "platform/sim/sim_desktop.h"
#include "platform/windows.h"
#include "support/paint_count.h"
#include "support/shots.h"

#include <QApplication>
#include <QDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace guide_rings_test {

using K = GuideStep::Kind;
using platform::AxRect;
using platform::NsRect;

GuideStep step(int id, K kind, std::optional<AxRect> target, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = QStringLiteral("step %1").arg(id);
    s.target = target;
    s.done = done;
    return s;
}

struct Sim {
    std::shared_ptr<platform::sim::SimDesktop> sim = platform::sim::SimDesktop::builtIn();
    std::shared_ptr<platform::Desktop> desktop = sim->desktop();
    double top() const { return desktop->screens().screens().first().frame.maxY(); }
};

TEST(GuideRings, EachOpenStepGetsAWindowOverItsControlThatLetsClicksThrough)
{
    Sim s;
    GuideRings rings(*s.desktop);
    const AxRect box{200, 150, 120, 30};
    rings.show({step(1, K::click, box, true), step(2, K::click, box), step(3, K::type, box),
                step(4, K::see, AxRect{600, 400, 80, 20}), step(5, K::click, std::nullopt)});
    const QList<RingView*> shown = rings.rings();
    ASSERT_EQ(shown.size(), 3);
    const QList<Guide::RingPlan> plans = Guide::ringPlans(
        {step(2, K::click, box), step(3, K::type, box), step(4, K::see, AxRect{600, 400, 80, 20})}, s.top(), 22);
    for (int i = 0; i < 3; ++i) {
        QWindow* w = shown[i]->windowHandle();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(platform::frame(w), plans[i].frame) << i;
        EXPECT_EQ(s.desktop->ownWindows().level(w), platform::WindowLevel::aboveScreenSaver);
        EXPECT_TRUE(w->flags() & Qt::WindowTransparentForInput) << "clicks go through to the app";
        EXPECT_TRUE(w->flags() & Qt::WindowDoesNotAcceptFocus);
    }
    EXPECT_TRUE(shown[0]->pulsing());
    EXPECT_FALSE(shown[1]->pulsing()) << "the second ring on a control is only a badge";
    EXPECT_FALSE(shown[2]->pulsing()) << "a point-out is steady";
    EXPECT_EQ(shown[2]->ink(), Palette::blue().in(QApplication::palette()));
    EXPECT_EQ(shown[0]->ink(), Palette::red().in(QApplication::palette()));

    // The settings change the next rings only; a dry run leaves the windows as they are.
    s.desktop->standardDefaults().set(GuideSettings::blink.key, false);
    s.desktop->standardDefaults().set(GuideSettings::ringColor.key, QStringLiteral("purple"));
    s.desktop->standardDefaults().set(GuideSettings::ringShape.key, QStringLiteral("circle"));
    EXPECT_TRUE(shown[0]->pulsing());
    rings.show({step(7, K::click, box)});
    ASSERT_EQ(rings.rings().size(), 1);
    EXPECT_FALSE(rings.rings()[0]->pulsing());
    EXPECT_EQ(rings.rings()[0]->ink(), Palette::purple().in(QApplication::palette()));
    EXPECT_EQ(platform::frame(rings.rings()[0]->windowHandle()).width, 120 + 8 + 88);
    rings.dryRun = true;
    rings.clear();
    EXPECT_EQ(rings.rings().size(), 1);
    rings.dryRun = false;
    rings.clear();
    EXPECT_TRUE(rings.isEmpty());
}

// The pulse dims and brightens the ring in a few steps: a repaint at every animation frame (60
// a second) kept a quarter of a core busy while the rings were up.
TEST(GuideRings, APulseRepaintsTheRingAFewTimesASecond)
{
    Sim s;
    s.desktop->standardDefaults().set(GuideSettings::blink.key, true);
    GuideRings rings(*s.desktop);
    rings.show({step(1, K::click, AxRect{200, 150, 120, 30})});
    ASSERT_EQ(rings.rings().size(), 1);
    RingView* ring = rings.rings().first();
    ASSERT_TRUE(ring->pulsing());
    support::PaintCount paints;
    ring->installEventFilter(&paints);
    // Half a pulse, from its dimmest to full: 700 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->ringOpacity() < 0.45; }, 3000));
    paints.n = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->ringOpacity() > 0.99; }, 3000));
    EXPECT_GE(paints.n, 3) << "the pulse is drawn";
    EXPECT_LE(paints.n, 10) << "repaints in half a pulse";
}

// On a Wayland session our windows are XWayland's, and the compositor gives each every click
// inside its rectangle whatever it shows: a ring is windows around its control, none over it, so
// a click on the control reaches the app; together they draw the ring as one window does.
TEST(GuideRings, OnWaylandTheRingStandsAroundItsControlInPiecesThatDrawItWhole)
{
    using namespace guidetest;
    Scene scene(
        {app("com.example.notes", "Notes",
             {window("Notes", frame(0, 25, 800, 600),
                     {el("AXTextField", frame(200, 150, 120, 30), {{"id", "title"}, {"description", "Title"}})})},
             {{"front", true}})},
        {{"permissions", QJsonObject{{"accessibility", true}, {"screen", true}, {"input", true}, {"wayland", true}}}});
    ASSERT_FALSE(scene.desktop->ownWindows().clicksPassThrough());
    // A steady ring, so each piece and the whole are drawn at the same opacity.
    scene.desktop->standardDefaults().set(GuideSettings::blink.key, false);
    const AxRect box{200, 150, 120, 30};
    GuideRings rings(*scene.desktop);
    rings.show({step(1, K::click, box)});
    const QList<RingView*> pieces = rings.rings();
    ASSERT_EQ(pieces.size(), 5) << "four strips and the badge's corner";
    const double top = scene.desktop->screens().screens().first().frame.maxY();
    const Guide::RingLook look = Guide::RingLook::from(scene.desktop->standardDefaults());
    const double pad = Guide::ringMargin(look.circle);
    const Guide::RingPlan plan = Guide::ringPlans({step(1, K::click, box)}, top, pad).first();
    const NsRect control = platform::toNs(box, top);
    double area = 0;
    for (RingView* piece : pieces) {
        const NsRect f = platform::frame(piece->windowHandle());
        EXPECT_TRUE(piece->windowHandle()->isVisible());
        EXPECT_GE(f.x, plan.frame.x);
        EXPECT_LE(f.maxX(), plan.frame.maxX());
        EXPECT_GE(f.y, plan.frame.y);
        EXPECT_LE(f.maxY(), plan.frame.maxY());
        EXPECT_FALSE(f.x < control.midX() && control.midX() < f.maxX() && f.y < control.midY()
                     && control.midY() < f.maxY())
            << "a piece at " << f.x << "," << f.y << " covers the control's middle";
        area += f.width * f.height;
    }
    // The strips cover the ring's window but the control; the badge's corner covers a little of it.
    const double strips = plan.frame.width * plan.frame.height - control.width * control.height;
    EXPECT_GT(area, strips);
    EXPECT_LT(area, strips + 14 * 14);
    // A click on the control reaches the app, past the ring.
    EXPECT_EQ(scene.sim->click({260, 165}), scene.sim->find(scene.pid("com.example.notes"), {}, "title"));

    // Each piece draws what the whole ring draws where the piece is.
    const QSize size(qRound(plan.frame.width), qRound(plan.frame.height));
    RingView one(size, pad, 1, false, false, look);
    const QImage all = one.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (RingView* piece : pieces) {
        const QImage img = piece->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal r = img.devicePixelRatio();
        const QRect part = piece->part();
        for (int y = 0; y < part.height(); y += 3)
            for (int x = 0; x < part.width(); x += 3) {
                const QColor p = img.pixelColor(int(x * r), int(y * r));
                EXPECT_EQ(p, all.pixelColor(int((part.x() + x) * r), int((part.y() + y) * r)))
                    << "at " << part.x() + x << "," << part.y() + y;
                inked += p.alpha() > 200;
            }
    }
    EXPECT_GT(inked, 40) << "the pieces draw the outline and the disc";
}

bool near(const QColor& a, const QColor& b, int by)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
           && std::abs(a.blue() - b.blue()) <= by;
}

TEST(GuideRings, ARingDrawsItsOutlineAndNumberedDiscAtBothRatiosLightAndDark)
{
    testshots::rerunAt(2);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-guide-shots");
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        QApplication::setPalette(Palette::qpalette(scheme));
        Guide::RingLook look;
        look.color = Palette::red();
        // A 200 × 40 control in a window of its pad on each side.
        RingView ring(QSize(200 + 44, 40 + 44), 22, 3, false, false, look);
        ring.show();
        const QImage shot = ring.grab().toImage();
        EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), testshots::ratio());
        const QString name = QStringLiteral("guide-ring-%1-x%2.png")
                                 .arg(scheme == Palette::Scheme::dark ? "dark" : "light")
                                 .arg(testshots::ratio());
        EXPECT_TRUE(shot.save(shots + u'/' + name));
        const qreal r = shot.devicePixelRatio();
        const QImage img = shot.convertToFormat(QImage::Format_ARGB32);
        const QColor ink = Palette::red().in(QApplication::palette());
        const auto at = [&](double x, double y) { return img.pixelColor(int(x * r), int(y * r)); };
        // The outline: 4 points of ink on the ring rectangle's edges, at mid-height and mid-width.
        for (const QPointF p : {QPointF(22, 42), QPointF(222, 42), QPointF(122, 22), QPointF(122, 62)}) {
            EXPECT_TRUE(near(at(p.x(), p.y()), ink, 30)) << name.toStdString() << " at " << p.x() << "," << p.y();
            EXPECT_GT(at(p.x(), p.y()).alpha(), 230);
        }
        // Inside, only a faint wash of the ink; outside the glow, nothing.
        EXPECT_LT(at(122, 42).alpha(), 40);
        EXPECT_GT(at(122, 42).alpha(), 5);
        EXPECT_EQ(at(1, 42).alpha(), 0);
        // The disc: ink at its middle's edge, a white rim, the number white in the middle.
        EXPECT_TRUE(near(at(24 - 9, 24), ink, 30)) << name.toStdString();
        EXPECT_TRUE(near(at(24 - 12.4, 24), Qt::white, 60)) << "the rim";
        int white = 0;
        for (int y = int(16 * r); y < int(32 * r); ++y)
            for (int x = int(18 * r); x < int(30 * r); ++x)
                white += near(img.pixelColor(x, y), Qt::white, 40);
        EXPECT_GT(white, 8 * r * r) << "the number's strokes";
    }
    QApplication::setPalette(Palette::qpalette(Palette::Scheme::light));
}

struct Bubble {
    Sim s;
    GuideState state{0};
    std::unique_ptr<BubbleWindow> window;
    explicit Bubble(GuideState* st = nullptr)
    {
        BubbleWindow::Deps d;
        d.desktop = s.desktop.get();
        d.state = st ? st : &state;
        d.appName = QStringLiteral("Zephle");
        window = std::make_unique<BubbleWindow>(d);
    }
    // A closed bubble goes later; it goes before its desktop, or a window event it still gets
    // in the next test reads the desktop that is gone.
    ~Bubble()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    NsRect frame() const { return platform::frame(window->bubble()->windowHandle()); }
    NsRect visible() const { return s.desktop->screens().mainScreen()->visibleFrame; }
};

TEST(BubbleWindowPlace, UnplacedItSitsInTheCornerClearOfTheRingsAndFollowsADrag)
{
    Bubble b;
    b.state.phase = GuideState::Phase::showing;
    b.state.steps = {step(1, K::click, AxRect{100, 100, 50, 20})};
    b.window->show();
    ASSERT_TRUE(b.window->bubble());
    QWindow* w = b.window->bubble()->windowHandle();
    EXPECT_EQ(b.s.desktop->ownWindows().level(w), platform::WindowLevel::screenSaver);
    EXPECT_FALSE(w->flags() & Qt::WindowDoesNotAcceptFocus) << "the question box can take the keyboard";
    EXPECT_TRUE(b.window->bubble()->testAttribute(Qt::WA_ShowWithoutActivating));
    NsRect f = b.frame();
    const NsRect vis = b.visible();
    EXPECT_EQ(f.width, GuideBubble::panelWidth);
    EXPECT_EQ(f.x, vis.maxX() - f.width - 16);
    EXPECT_EQ(f.maxY(), vis.maxY() - 16) << "top right";
    // A ring in the top-right corner sends it to the bottom right at the next show.
    const double top = b.s.top();
    b.state.steps << step(2, K::click, AxRect{vis.maxX() - 100, top - vis.maxY() + 30, 40, 20});
    b.window->show();
    f = b.frame();
    EXPECT_EQ(f.x, vis.maxX() - f.width - 16);
    EXPECT_EQ(f.y, vis.minY() + 16);
    EXPECT_EQ(b.state.placed, std::nullopt) << "showing remembers no place";
    b.state.steps.removeLast();
    b.window->show();
    f = b.frame();
    EXPECT_EQ(f.maxY(), vis.maxY() - 16) << "the corner is clear again";

    // A drag moves it by the mouse's whole travel; a drop remembers the top-left corner.
    b.window->dropped();
    EXPECT_FALSE(GuideSettings::panelTop.stored(b.s.desktop->standardDefaults())) << "no drag, nothing saved";
    b.window->dragged({900, 400});
    b.window->dragged({700, 300});
    b.window->dragged({600, 200});
    EXPECT_EQ(b.frame().x, f.x - 300);
    EXPECT_EQ(b.frame().y, f.y - 200);
    b.window->dropped();
    const QString saved = GuideSettings::panelTop.get(b.s.desktop->standardDefaults());
    EXPECT_EQ(saved, foundation::pointText(f.x - 300, f.y - 200 + f.height));

    // Folded and unfolded, the top-left corner stays.
    b.state.publish(&GuideState::minimized, true);
    b.window->show();
    EXPECT_LT(b.frame().width, GuideBubble::panelWidth);
    EXPECT_EQ(b.frame().x, f.x - 300);
    EXPECT_EQ(b.frame().maxY(), f.y - 200 + f.height);
    b.state.publish(&GuideState::minimized, false);
    b.window->show();
    EXPECT_EQ(b.frame().maxY(), f.y - 200 + f.height);

    // Far off every screen, a drag keeps it inside the main screen's usable area.
    b.window->dragged({600, 200});
    b.window->dragged({9600, 9200});
    EXPECT_EQ(b.frame().maxX(), vis.maxX());
    EXPECT_EQ(b.frame().maxY(), vis.maxY());
    b.window->dropped();

    // The next session, with a state of its own, opens at the saved corner.
    b.window->close();
    EXPECT_EQ(b.window->bubble(), nullptr);
    GuideState next(0);
    next.phase = GuideState::Phase::looking;
    BubbleWindow::Deps d;
    d.desktop = b.s.desktop.get();
    d.state = &next;
    BubbleWindow again(d);
    again.show();
    const NsRect g = platform::frame(again.bubble()->windowHandle());
    EXPECT_EQ(g.x, vis.maxX() - GuideBubble::panelWidth);
    EXPECT_EQ(g.maxY(), vis.maxY());
}

} // namespace guide_rings_test
