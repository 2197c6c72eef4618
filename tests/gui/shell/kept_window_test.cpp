// The kept windows' one placing: the whole frame inside the screen's free area, the client
// shrunk when it would not fit, a place outside pulled in.
#include "gui/shell/kept_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
const QRect keptArea(0, 24, 1280, 776); // a panel across the top
const QMargins keptFrame(1, 20, 1, 1);  // a title bar of 20 and borders of 1
} // namespace

TEST(KeptWindowFit, TheWholeFrameStaysInsideTheFreeArea)
{
    const struct {
        const char* what;
        QSize client;
        std::optional<QPoint> at; // the frame's top-left asked for
        QRect expected;           // the client's rectangle
    } cases[] = {
        {"fits: centred", {980, 620}, std::nullopt, {150, 111, 980, 620}},
        {"taller than the area: as tall as the frame allows", {980, 900}, std::nullopt, {150, 44, 980, 755}},
        {"wider and taller: the whole area", {2000, 1000}, std::nullopt, {1, 44, 1278, 755}},
        {"a place above the screen: pulled down under the panel", {600, 400}, QPoint(-279, -160), {1, 44, 600, 400}},
        {"a place past the bottom right: pulled back", {600, 400}, QPoint(1000, 700), {679, 399, 600, 400}},
        {"a place inside: kept", {600, 400}, QPoint(100, 100), {101, 120, 600, 400}},
    };
    for (const auto& c : cases) {
        const QRect got = KeptWindow::fit(c.client, keptFrame, keptArea, c.at);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.x() << "," << got.y() << " " << got.width() << "x"
                                   << got.height();
        EXPECT_TRUE(keptArea.contains(got.marginsAdded(keptFrame))) << c.what;
    }
}

TEST(KeptWindowPlace, ANewWindowLargerThanTheScreenIsShrunkAndPlacedOnIt)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    QWidget w;
    w.setMinimumSize(area.size() + QSize(300, 200));
    bool placed = false;
    KeptWindow::place(&w, area.size() * 2, [&](QWidget* shown) { placed = shown == &w; });
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
    EXPECT_LE(w.minimumWidth(), area.width()) << "a minimum the screen cannot hold is lowered";
    EXPECT_LE(w.minimumHeight(), area.height());
    EXPECT_FALSE(placed) << "not before the window system shows it";
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    EXPECT_TRUE(placed);
    EXPECT_TRUE(area.contains(w.frameGeometry()));
}
