// Our own windows in the guide's coordinates, and a window placed over a guide rectangle.
#include "gui/guide/guide_windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

TEST(GuideWindows, OurVisibleWindowsAreListedInGuideCoordinatesAndPlacedFromThem)
{
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QWidget shown, hidden;
    shown.setWindowFlag(Qt::FramelessWindowHint);
    shown.show();
    ASSERT_TRUE(shown.windowHandle());
    const platform::AxRect target{primary.x() + 40.0, primary.y() + 60.0, 200, 120};
    GuideWindows::placeOver(shown.windowHandle(), target);
    hidden.setGeometry(primary.x() + 10, primary.y() + 10, 50, 50);

    const QList<platform::AxRect> frames = GuideWindows::ourFrames();
    // Guide coordinates start at the primary screen's top-left corner.
    EXPECT_TRUE(frames.contains(platform::AxRect{40, 60, 200, 120})) << frames.size() << " frames";
    EXPECT_EQ(frames.size(), 1) << "the hidden window is left out";
    EXPECT_EQ(shown.windowHandle()->frameGeometry(), QRect(primary.x() + 40, primary.y() + 60, 200, 120));
    EXPECT_DOUBLE_EQ(GuideWindows::primaryTop(), primary.height());
}
