/*
 * Checks the notice pill in three respects: it must not take focus, it must fit the screen, and it
 * must go away by itself. The layout tests build a panel, call layoutOn with the primary screen
 * and only then read its geometry; the width cap and the origin are also checked as plain
 * arithmetic on made-up screens. The last test takes the whole path instead: install, a notice
 * shown through the board, and the event loop that closes and deletes the widget.
 */
#include "gui/shell/notice_panel.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using gui::NoticePanel;

namespace {
// The area left over by docks and panels, which is what the panel is placed in, not the full
// screen.
QRect visible() { return QGuiApplication::primaryScreen()->availableGeometry(); }
} // namespace

TEST(NoticePanel, NeverTakesFocus)
{
    NoticePanel panel("Copied. Press Ctrl+V to paste.");
    const Qt::WindowFlags f = panel.windowFlags();
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    for (Qt::WindowType hint : {Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus, Qt::WindowStaysOnTopHint})
        EXPECT_TRUE(f & hint) << hint;
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
}

TEST(NoticePanel, ShowingLeavesTheActiveWindowActive)
{
    // The offscreen platform activates every window it shows, whatever its hints; the focus
    // hints are the window system's to honour (run under xvfb-run with QT_QPA_PLATFORM=xcb).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system that honours focus hints, not "
                     << qPrintable(QGuiApplication::platformName());
    QWidget work;
    work.setWindowTitle("the user's work");
    work.resize(300, 200);
    work.show();
    work.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work));

    NoticePanel panel("Writing a briefing of your Claude Code session…");
    panel.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Exposure alone is not enough: an activation that arrives late is handled here, before the
    // check of who is active.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &work);
    EXPECT_FALSE(panel.isActiveWindow());
}

TEST(NoticePanel, SitsUnderTheTopOfTheScreenCentred)
{
    NoticePanel panel("Already writing a briefing.");
    panel.layoutOn(QGuiApplication::primaryScreen());
    const QRect g = panel.geometry();
    EXPECT_EQ(g.top(), visible().top() + NoticePanel::belowTop);
    // Centres are whole pixels, so a panel and a screen whose widths differ by an odd number can
    // be one pixel apart even when centred.
    EXPECT_LE(std::abs(g.center().x() - visible().center().x()), 1);
    // The fitting size of a short line: text plus the insets, narrower than the cap.
    EXPECT_LT(g.width(), NoticePanel::maxWidthFor(visible()));
    EXPECT_GT(g.width(), 2 * NoticePanel::insetX);
    EXPECT_GT(g.height(), 2 * NoticePanel::insetY);
}

TEST(NoticePanel, LongTextWrapsWithinTheScreen)
{
    NoticePanel shortOne("One line.");
    shortOne.layoutOn(QGuiApplication::primaryScreen());
    // The height of a one-line pill, insets included, is the measure for wrapping in the cases
    // below.
    const int oneLine = shortOne.height();

    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"many words", QString("a fairly long sentence that keeps on going ").repeated(20)},
        {"one unbroken word", QString("x").repeated(2000)},
        {"a path", QString("/home/ann/.local/share/Mossby/agents/scout/runs/").repeated(10)},
    };
    for (const auto& c : cases) {
        NoticePanel panel(c.text);
        panel.layoutOn(QGuiApplication::primaryScreen());
        const int cap = NoticePanel::maxWidthFor(visible());
        EXPECT_LE(panel.width(), cap) << c.name;
        EXPECT_LE(panel.width(), visible().width()) << c.name;
        // The second case has no blank to break at, so wrapping between words would not be enough
        // to pass here.
        EXPECT_GT(panel.height(), 2 * oneLine) << c.name; // it wrapped instead
        EXPECT_GE(panel.geometry().left(), visible().left()) << c.name;
        EXPECT_LE(panel.geometry().right(), visible().right()) << c.name;
    }
}

TEST(NoticePanel, LineFeedMakesTwoLinesInOnePill)
{
    NoticePanel one("Copied.");
    NoticePanel two("Copied.\nPress Ctrl+V to paste.");
    one.layoutOn(QGuiApplication::primaryScreen());
    two.layoutOn(QGuiApplication::primaryScreen());
    EXPECT_GT(two.height(), one.height());
    // Two separate pills would need twice the insets; one pill with a second line stays well under
    // three times the height.
    EXPECT_LT(two.height(), 3 * one.height());
}

TEST(NoticePanel, WidthCapOnLargeAndNarrowScreens)
{
    const struct {
        int width;
        int cap;
    } cases[] = {
        {2560, NoticePanel::widest},
        {NoticePanel::widest + 2 * NoticePanel::screenMargin, NoticePanel::widest},
        {400, 400 - 2 * NoticePanel::screenMargin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticePanel::maxWidthFor(QRect(0, 25, c.width, 800)), c.cap) << c.width;
    // Centred across: (1440 - 200) / 2 = 620, added to the screen's left edge of 100. Down, it is
    // 24 below the area's top of 25.
    EXPECT_EQ(NoticePanel::originFor(QRect(100, 25, 1440, 875), QSize(200, 40)), QPoint(100 + 620, 25 + 24));
}

TEST(NoticePanel, NoticeShowsAndGoesAwayThroughTheBoard)
{
    NoticePanel::install();
    Notice::show("Copied.", 0.05);
    ASSERT_TRUE(Notice::board().showing());
    // A QPointer turns null when its widget is deleted, which is how the end of the notice is seen
    // below.
    QPointer<QWidget> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<NoticePanel*>(w); p && p->text() == "Copied." && p->isVisible())
            shown = p;
    // Stops the test if no panel was found; a null pointer would otherwise pass the wait below at
    // once.
    ASSERT_TRUE(shown);
    // The main scheduler closes it on the event loop; the widget is then deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown; }, 10000));
    EXPECT_FALSE(Notice::board().showing());
    // The maker is shared by the whole process, so it is cleared to keep this panel out of later
    // tests.
    Notice::setMaker({});
}
