/*
 * Checks how long NoticeBoard keeps a notice open and what closes it early. Screen supplies a
 * board with a hand-driven clock and scheduler, and with a maker whose panels write their closing
 * times into a list. A test shows notices, advances the scheduler and compares the times in
 * milliseconds. Pending timers are counted too, because a closed notice should leave none behind.
 */
#include "base/shell/notice.h"
#include "base/foundation/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Panels that note when they were opened and closed, on the test's clock.
struct Screen {
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    struct Shown {
        QString text;
        qint64 openedAt = 0;
        // Milliseconds since start, or -1 while the panel is open, which is what open() counts.
        qint64 closedAt = -1;
    };
    QList<Shown> shown;
    qint64 start = clock.nowMs();

    struct Panel : NoticeBoard::Panel {
        Screen* screen;
        // An index stays right when shown grows, whereas a pointer to an entry could be left
        // dangling.
        int index;
        Panel(Screen* s, int i) : screen(s), index(i) {}
        void close() override
        {
            EXPECT_EQ(screen->shown[index].closedAt, -1) << "closed twice";
            screen->shown[index].closedAt = screen->clock.nowMs() - screen->start;
        }
    };
    // Declared last so that it is destroyed first, while the list and the clock that its panels
    // use on closing still exist.
    NoticeBoard board{scheduler, [this](const QString& text) -> std::unique_ptr<NoticeBoard::Panel> {
                          shown.append({text, clock.nowMs() - start, -1});
                          return std::make_unique<Panel>(this, int(shown.size()) - 1);
                      }};

    int open() const
    {
        int n = 0;
        for (const Shown& s : shown)
            n += s.closedAt < 0;
        return n;
    }
};
} // namespace

TEST(NoticeBoard, ClosesOnTime)
{
    Screen s;
    // The length is in seconds: 3.0 keeps the notice open at 2999 ms and closes it at exactly
    // 3000.
    s.board.show("Copied. Press ⌘V to paste.", 3.0);
    EXPECT_TRUE(s.board.showing());
    s.scheduler.advance(2999);
    EXPECT_EQ(s.open(), 1);
    s.scheduler.advance(1);
    EXPECT_EQ(s.open(), 0);
    EXPECT_FALSE(s.board.showing());
    EXPECT_EQ(s.shown[0].closedAt, 3000);
    EXPECT_EQ(s.scheduler.pending(), 0u);
}

TEST(NoticeBoard, NewerNoticeReplacesTheOlderAtOnce)
{
    Screen s;
    s.board.show("Writing a briefing of your Claude Code session…", 5.0);
    s.scheduler.advance(1000);
    // Closes the first notice at 1000 and starts its own five seconds there, so it ends at 6000.
    s.board.show("Already writing a briefing.", 5.0);
    ASSERT_EQ(s.shown.size(), 2);
    EXPECT_EQ(s.shown[0].closedAt, 1000); // the moment the second was shown
    EXPECT_EQ(s.open(), 1);

    s.scheduler.advance(4000); // 5 s after the first: its timer leaves the second alone
    EXPECT_EQ(s.shown[1].closedAt, -1);
    EXPECT_TRUE(s.board.showing());
    s.scheduler.advance(1000); // 5 s after the second
    EXPECT_EQ(s.shown[1].closedAt, 6000);
    EXPECT_EQ(s.open(), 0);
}

TEST(NoticeBoard, NoDurationClosesOnTheNextTurn)
{
    // Zero, a negative length and NaN are treated alike. The clock is not advanced, so the close
    // is recorded at 0.
    for (double seconds : {0.0, -2.0, std::nan("")}) {
        Screen s;
        s.board.show("gone", seconds);
        EXPECT_TRUE(s.board.showing()); // not closed within show()
        s.scheduler.runDue();
        EXPECT_FALSE(s.board.showing()) << seconds;
        EXPECT_EQ(s.shown[0].closedAt, 0);
    }
}

TEST(NoticeBoard, NothingShownWithoutPanels)
{
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    // An empty maker yields no panel, so the board neither counts as showing nor sets a timer.
    NoticeBoard board(scheduler, {});
    board.show("nobody sees this", 3.0);
    EXPECT_FALSE(board.showing());
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(NoticeBoard, DestroyingTheBoardClosesItsNotice)
{
    Screen s;
    {
        // A second board in an inner scope, on the same scheduler and list as s, so both can be
        // looked at after the board is gone.
        NoticeBoard board(s.scheduler, [&](const QString& text) -> std::unique_ptr<NoticeBoard::Panel> {
            s.shown.append({text, 0, -1});
            return std::make_unique<Screen::Panel>(&s, int(s.shown.size()) - 1);
        });
        board.show("short-lived", 3.0);
        EXPECT_EQ(s.scheduler.pending(), 1u);
    }
    EXPECT_EQ(s.open(), 0);
    EXPECT_EQ(s.scheduler.pending(), 0u); // no timer left to call into a dead board
}

TEST(NoticeBoard, AWithdrawnNoticeClosesOnlyWhileItIsTheOneShowing)
{
    Screen s;
    s.board.show("Pasting into Mousepad…", 10.0);
    s.scheduler.advance(400);
    // Goes by the text, which has to match the notice now showing. Its timer goes with it, hence
    // none pending.
    s.board.withdraw("Pasting into Mousepad…");
    EXPECT_EQ(s.shown[0].closedAt, 400);
    EXPECT_FALSE(s.board.showing());
    EXPECT_EQ(s.scheduler.pending(), 0u);

    // A newer notice stays when the older one's words are taken back.
    s.board.show("Pasting into Mousepad…", 10.0);
    s.board.show("Copied. Click in Mousepad's message box and press Ctrl+V.", 3.0);
    s.board.withdraw("Pasting into Mousepad…");
    EXPECT_EQ(s.open(), 1);
    EXPECT_TRUE(s.board.showing());
    s.scheduler.advance(3000);
    EXPECT_EQ(s.open(), 0);
}
