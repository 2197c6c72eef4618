// The dimming panels as a person sees them: one window per screen at the screen-saver level,
// the dim, the hint, the cut-out rectangle and the pen's ink, driven by real mouse events, and
// the capture diagnostic's rows, buttons and report.
#include "base/highlight/highlighter.h"
#include "gui/highlight/capture_diagnostic_view.h"
#include "gui/highlight/highlight_panels_view.h"
#include "gui/highlight/selection_view.h"
#include "platform/privacy.h"
#include "platform/windows.h"
#include "support/paste_rig.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

struct Screens {
    PasteRig rig;
    gui::HighlightPanelsView panels;
    QStringList log;
    QList<QByteArray> pasted;
    std::unique_ptr<Highlighter> h;

    explicit Screens(HighlightMode mode = HighlightMode::area, const char* screens = R"([{"frame": [0, 0, 800, 500]}])")
        : rig(QStringLiteral(R"({"screens": %1})").arg(QLatin1String(screens)).toUtf8()),
          panels(rig.desktop->ownWindows(), *rig.defaults)
    {
        Highlighter::modeSetting.set(*rig.defaults, HighlightModes::rawValue(mode));
        Highlighter::Deps d;
        d.desktop = rig.desktop.get();
        d.defaults = rig.defaults.get();
        d.clock = &rig.clock;
        d.scheduler = &rig.scheduler;
        d.panels = &panels;
        d.log = [this](const QString& l) { log << l; };
        d.captureFolder = [this]() -> std::optional<QString> { return rig.dir.path(); };
        d.routes.paste = [this](const QByteArray& png) { pasted << png; };
        h = std::make_unique<Highlighter>(d);
        h->install();
    }
    gui::SelectionView* view(int i = 0) const
    {
        const auto views = panels.views();
        return i < views.size() ? views[i] : nullptr;
    }
    QImage picture(int i = 0) const { return view(i)->grab().toImage(); }
};

// A point of the Selection's space (y up) as the widget's (y down).
QPoint at(const gui::SelectionView* v, double x, double y) { return v->toWidget({x, y}).toPoint(); }

} // namespace

TEST(HighlightPanels, EveryScreenIsDimmedAboveEverythingWithTheHint)
{
    Screens s(HighlightMode::area, R"([{"frame": [0, 0, 800, 500]}, {"frame": [-600, 50, 600, 400]}])");
    s.rig.sim->flags(0xC0000);
    ASSERT_EQ(s.panels.views().size(), 2);
    platform::OwnWindows& own = s.rig.desktop->ownWindows();
    for (int i = 0; i < 2; ++i) {
        gui::SelectionView* v = s.view(i);
        EXPECT_TRUE(v->isVisible()) << i;
        EXPECT_EQ(own.level(v->windowHandle()), 1000) << i;
        EXPECT_TRUE(v->windowFlags() & Qt::WindowDoesNotAcceptFocus) << i;
        EXPECT_EQ(v->cursor().shape(), Qt::CrossCursor) << i;
    }
    EXPECT_EQ(s.view(0)->size(), QSize(800, 500));
    EXPECT_EQ(s.view(1)->size(), QSize(600, 400));
    // Left of the primary screen, where the scene put it.
    EXPECT_EQ(s.view(1)->geometry().topLeft() - s.view(0)->geometry().topLeft(), QPoint(-600, 50));

    const QImage img = s.picture(0);
    // The dim: black at a fifth of full strength.
    const QColor corner = img.pixelColor(5, img.height() - 5);
    EXPECT_EQ(corner.black(), 255);
    EXPECT_NEAR(corner.alpha(), 51, 2);
    // The hint: white text in a band ending 80 points below the top, centred.
    int white = 0, whiteLeft = img.width(), whiteRight = 0;
    for (int y = 40; y < 85; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() > 200 && img.pixelColor(x, y).alpha() > 200) {
                ++white;
                whiteLeft = std::min(whiteLeft, x);
                whiteRight = std::max(whiteRight, x);
            }
    EXPECT_GT(white, 50);
    EXPECT_NEAR((whiteLeft + whiteRight) / 2.0, 400, 12);
    for (int x = 0; x < img.width(); ++x)
        ASSERT_LT(img.pixelColor(x, 90).lightness(), 200) << "hint below its line at x=" << x;
}

TEST(HighlightPanels, ADragCutsTheDimAwayAndTheMouseUpCaptures)
{
    Screens s;
    s.rig.sim->flags(0xC0000);
    gui::SelectionView* v = s.view();
    ASSERT_TRUE(v);
    QTest::mousePress(v, Qt::LeftButton, {}, at(v, 100, 100));
    QTest::mouseMove(v, at(v, 250, 220));
    QTest::mouseMove(v, at(v, 300, 250));
    const QImage img = s.picture();
    // Inside: the dim is gone and a faint blue is laid over.
    const QColor inside = img.pixelColor(at(v, 200, 180));
    EXPECT_LT(inside.alpha(), 51);
    EXPECT_GT(inside.blue(), inside.red());
    // The outline is blue, and outside stays dimmed; the hint is gone.
    const QColor edge = img.pixelColor(at(v, 100, 180));
    EXPECT_GT(edge.blue(), 150);
    EXPECT_GT(edge.alpha(), 200);
    EXPECT_NEAR(img.pixelColor(at(v, 500, 400)).alpha(), 51, 2);
    EXPECT_FALSE(v->selection().showsHint());

    QTest::mouseRelease(v, Qt::LeftButton, {}, at(v, 300, 250));
    EXPECT_TRUE(s.panels.views().isEmpty());
    s.rig.advance(0.08);
    ASSERT_EQ(s.pasted.size(), 1);
    const QImage shot = QImage::fromData(s.pasted[0]);
    // 200 × 150 points on a screen of scale 2.
    EXPECT_EQ(shot.size(), QSize(400, 300));
    EXPECT_TRUE(s.log.contains("drag done 200x150"));
}

TEST(HighlightPanels, ThePenInkStaysAloneOnScreenUntilTheCaptureHasEnded)
{
    Screens s(HighlightMode::draw);
    platform::Defaults& d = *s.rig.defaults;
    d.set(QStringLiteral("highlight.penColor"), QStringLiteral("green"));
    d.set(QStringLiteral("highlight.penWidth"), QStringLiteral("thick"));
    s.rig.sim->flags(0xC0000);
    gui::SelectionView* v = s.view();
    ASSERT_TRUE(v);
    QTest::mousePress(v, Qt::LeftButton, {}, at(v, 200, 200));
    for (int x = 210; x <= 400; x += 10)
        QTest::mouseMove(v, at(v, x, 200 + (x - 200) / 4));
    QTest::mouseRelease(v, Qt::LeftButton, {}, at(v, 400, 250));
    // Still on screen, ink only: no dim around the green stroke.
    ASSERT_EQ(s.panels.views().size(), 1);
    const QImage img = s.picture();
    EXPECT_EQ(img.pixelColor(at(v, 700, 450)).alpha(), 0);
    const QColor ink = img.pixelColor(at(v, 300, 225));
    EXPECT_GT(ink.green(), ink.red());
    EXPECT_GT(ink.alpha(), 200);
    // 7 points wide: 3 points off the line is still ink, 6 points off is not.
    EXPECT_GT(img.pixelColor(at(v, 300, 228)).alpha(), 200);
    EXPECT_EQ(img.pixelColor(at(v, 300, 231)).alpha(), 0);
    s.rig.advance(0.06);
    EXPECT_EQ(s.pasted.size(), 1);
    EXPECT_TRUE(s.panels.views().isEmpty());
    EXPECT_TRUE(s.log.contains("drag done 520x370")) << s.log.join(u'\n').toStdString();
}

// The panel takes the keyboard from our window in front, so that Esc reaches the highlight;
// when the panels go, the keyboard goes back to that window only while the panel still has
// it: a person who clicked another app meanwhile keeps typing there.
TEST(HighlightPanels, TheKeyboardGoesBackToOurWindowOnlyWhileThePanelStillHasIt)
{
    // The window system's answer, as the test sets it.
    struct Keyboard : platform::OwnWindows {
        bool panelHasIt = true;
        bool hasKeyboard(const QWindow*) const override { return panelHasIt; }
    };
    for (const bool panelHasIt : {true, false}) {
        SCOPED_TRACE(panelHasIt ? "the panel still has the keyboard" : "another app took it");
        PasteRig rig(R"({"screens": [{"frame": [0, 0, 800, 500]}]})");
        Keyboard windows;
        windows.panelHasIt = panelHasIt;
        gui::HighlightPanelsView panels(windows, *rig.defaults);
        QWidget ours;
        ours.setGeometry(100, 100, 300, 200);
        ours.show();
        ours.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ours));
        auto sel = std::make_shared<Selection>(HighlightMode::area, QStringLiteral("Drag to select an area."),
                                               platform::NsRect{0, 0, 800, 500});
        sel->place = platform::AxRect{0, 0, 800, 500};
        panels.show({sel});
        ASSERT_EQ(panels.views().size(), 1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(panels.views().first())) << "the panel took the keyboard";
        panels.close();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(ours.isActiveWindow(), panelHasIt);
    }
}

TEST(CaptureDiagnosticView, ShowsTheLiveRowsAndCopiesTheReport)
{
    PasteRig rig(R"({"permissions": {"accessibility": true, "screen": false, "input": true}})");
    QString copied;
    int checks = 0;
    CaptureDiagnostic::Deps d;
    d.privacy = &rig.desktop->privacy();
    d.scheduler = &rig.scheduler;
    d.highlighter.monitorsInstalled = [] { return true; };
    d.highlighter.keysLabel = [] { return QStringLiteral("⌃⌥"); };
    d.highlighter.keysSeenAt = [] { return std::optional<qint64>(); };
    d.checkPermissions = [&] { ++checks; };
    d.appName = QStringLiteral("Zephle");
    d.osVersion = QStringLiteral("14.5");
    gui::CaptureDiagnosticView view(d);
    QObject::connect(&view, &gui::CaptureDiagnosticView::copyClicked, [&](const QString& t) { copied = t; });
    view.show();
    EXPECT_TRUE(view.model().running());
    const auto state = [&](int i) { return view.findChild<QLabel*>(QStringLiteral("state%1").arg(i))->text(); };
    EXPECT_EQ(state(0), "✓");
    EXPECT_EQ(state(1), "Off");
    EXPECT_EQ(state(2), "✓");
    EXPECT_EQ(state(3), "✓");
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lastSeen"))->text(), "never");
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("allowInput"))->isEnabled());
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("reopen"))->text(), "Reopen Zephle");
    view.findChild<QPushButton*>(QStringLiteral("copy"))->click();
    EXPECT_EQ(copied.split(u'\n').size(), 6);
    EXPECT_TRUE(copied.endsWith("Last ⌃⌥ seen: never"));
    // Screen recording granted while shown: the row follows within a second.
    rig.sim->grant(platform::sim::Permission::screen);
    rig.advance(1);
    EXPECT_EQ(state(1), "✓");
    view.hide();
    EXPECT_FALSE(view.model().running());
    const int before = checks;
    rig.advance(3);
    EXPECT_EQ(checks, before);
}
