// The session tiles: the three of the sessions row, their tooltips, and the note a failed
// press shows for two seconds.
#include "base/dock/session_tile.h"

#include "base/foundation/clock.h"

#include <gtest/gtest.h>

TEST(SessionTile, TheRowsThreeTilesAndTheirTooltips)
{
    const QList<SessionTile>& row = SessionTile::row();
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0].tooltip(), QStringLiteral("Search\u2026 in Claude (\u21E7\u2318K)"));
    EXPECT_EQ(row[1].tooltip(), QStringLiteral("New Session in Claude (\u2318N)"));
    EXPECT_EQ(row[2].tooltip(), "New Session in New Window in Claude (no shortcut in Claude)");
    EXPECT_FALSE(row[0].tint) << "Search is untinted";
    EXPECT_EQ(row[1].tint, Palette::green());
    EXPECT_EQ(row[2].tint, Palette::teal());
    for (const SessionTile& t : row)
        EXPECT_EQ(t.idle, "Nothing to do");
}

TEST(SessionTile, AFailedPressBeepsAndShowsTheNoteForTwoSecondsFromItsOwnPress)
{
    foundation::ManualClock clock(0);
    foundation::ManualScheduler scheduler(clock);
    SessionNote note(scheduler);
    const SessionTile& tile = SessionTile::row()[1];
    QStringList pressed;
    int beeps = 0;
    bool claudeAnswers = false;
    const SessionNote::Press run = [&](const QString& title) {
        pressed << title;
        return SessionNote::Outcome{claudeAnswers, claudeAnswers ? QString() : QStringLiteral("Claude isn't running.")};
    };
    const auto beep = [&] { ++beeps; };

    note.press(tile, run, beep);
    EXPECT_EQ(pressed, QStringList{"New Session"});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(note.note(), QString("Nothing to do"));
    scheduler.advance(1000);
    // A second failure a second later: the note still goes 2 s after the first.
    note.press(tile, run, beep);
    EXPECT_EQ(beeps, 2);
    scheduler.advance(999);
    EXPECT_TRUE(note.note());
    scheduler.advance(1);
    EXPECT_FALSE(note.note());
    scheduler.advance(2000);
    EXPECT_FALSE(note.note());

    // A press that goes through changes nothing on the tile.
    claudeAnswers = true;
    note.press(tile, run, beep);
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(note.note());
}
