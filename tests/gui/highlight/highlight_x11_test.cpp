// The dimming panels on a real X server (CTest's highlight_x11, under xvfb-run): the screen as
// the user sees it with a selection being dragged, and with a pen stroke, saved as pictures to
// look at. Elsewhere the test skips.
#include "base/highlight/selection.h"
#include "gui/highlight/highlight_panels_view.h"
#include "gui/highlight/selection_view.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/linux/screen_capture.h"
#include "platform/screens.h"
#include "platform/windows.h"
#include "support/shots.h"

#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Something to highlight: a light window with a few words, left of the middle.
std::unique_ptr<QLabel> content()
{
    auto w = std::make_unique<QLabel>(QStringLiteral("  Quarterly numbers: 42, 17, 99"));
    w->setStyleSheet(QStringLiteral("background: #f4f1e8; color: #203040; font-size: 28px;"));
    w->setGeometry(100, 150, 700, 400);
    w->show();
    return w;
}

QImage screenNow(const platform::ScreenInfo& s) { return platform::lnx::ScreenCapture::grab(s.axFrame); }

} // namespace

TEST(HighlightX11, TheDimmedScreenWithASelectionAndAPenStroke)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (CTest runs it under xvfb-run)";
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("d.json"));
    const auto desktop = platform::Desktop::linuxSession();
    const platform::ScreenInfo screen = platform::QtScreens().screens().first();
    const auto page = content();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }));
    QTest::qWait(300);
    const QImage before = screenNow(screen);
    const QString shots = testshots::folder(dir.filePath("shots"));

    for (const HighlightMode mode : HighlightModes::all()) {
        gui::HighlightPanelsView panels(desktop->ownWindows(), defaults, [](const platform::AxRect& r) {
            return platform::lnx::ScreenCapture::grab(r);
        });
        auto sel = std::make_shared<Selection>(mode, QStringLiteral("Drag to select an area. Let go of ⌃⌥ to cancel."),
                                               screen.frame);
        sel->place = screen.axFrame;
        panels.show({sel});
        ASSERT_EQ(panels.views().size(), 1);
        gui::SelectionView* v = panels.views().first();
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->isVisible(); }));
        QTest::qWait(300);
        // Over the words: from (150, 200) to (600, 380) in the screen's top-left points.
        // The area drag goes straight; the pen goes once round a flat loop from its left end.
        const QPoint from(150, 200), to(600, 380);
        const auto loop = [](double t) {
            return QPoint(375 + int(std::lround(240 * std::cos(2 * M_PI * t + M_PI))),
                          290 + int(std::lround(90 * std::sin(2 * M_PI * t + M_PI))));
        };
        QTest::mousePress(v, Qt::LeftButton, {}, mode == HighlightMode::area ? from : loop(0));
        for (int i = 1; i <= 24; ++i) {
            const double t = i / 24.0;
            QTest::mouseMove(v, mode == HighlightMode::area ? from + (to - from) * t : loop(t));
        }
        v->repaint();
        QTest::qWait(300);
        const QImage shot = screenNow(screen);
        ASSERT_FALSE(shot.isNull());
        const QString name = QStringLiteral("highlight_") + HighlightModes::rawValue(mode);
        EXPECT_TRUE(shot.save(shots + u'/' + name + QStringLiteral(".png")));
        const double r = shot.devicePixelRatio();
        const auto px = [&](const QImage& img, int x, int y) { return img.pixelColor(int(x * r), int(y * r)); };
        // Outside the selection the screen is dimmed: darker than it was, same hue.
        const QColor was = px(before, 700, 500), now = px(shot, 700, 500);
        EXPECT_LT(now.lightness(), was.lightness() - 20) << qPrintable(name);
        EXPECT_GT(now.lightness(), was.lightness() / 2) << qPrintable(name);
        if (mode == HighlightMode::area) {
            // Inside it shows through, faintly blue, and its outline is blue.
            const QColor in = px(shot, 380, 300), under = px(before, 380, 300);
            EXPECT_NEAR(in.red(), under.red(), 40) << qPrintable(name);
            EXPECT_GT(in.lightness(), now.lightness());
            const QColor edge = px(shot, 150, 300);
            EXPECT_GT(edge.blue(), edge.red() + 60) << qPrintable(name);
        } else {
            // The pink stroke, at the loop's left end.
            const QColor ink = px(shot, 375 - 240, 290);
            EXPECT_GT(ink.red(), ink.green() + 60) << qPrintable(name);
        }
        panels.close();
        QTest::qWait(100);
    }
    std::printf("pictures in %s\n", qPrintable(shots));
}
