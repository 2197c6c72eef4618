// The question check's two pieces of its own: the poll it waits with, on a hand-driven clock,
// and the report of the guide's steps.
#include "base/guide/checks/ask_check.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_state.h"

#include <gtest/gtest.h>

using Guide::AskCheck;

// Pins down when AskCheck::wait polls and goes on, and the exact lines AskCheck::report writes.
// The wait polls once inside the call, then every 100 ms, and runs its last argument once, when
// the condition holds or the cap is passed. Time moves only through the scheduler's `advance`, so
// the number of polls is exact. The report tests need no clock: they fill a GuideState by hand and
// compare the whole list.
TEST(AskCheckWait, ACondition_ThatHoldsAlready_EndsTheWaitInsideTheCaller)
{
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    int polled = 0, ran = 0;
    AskCheck::wait(
        scheduler, clock, [&] { return ++polled > 0; }, 90'000, [&] { ++ran; });
    EXPECT_EQ(polled, 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(AskCheckWait, PollsEveryTenthOfASecondUntilTheConditionHolds)
{
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    bool holds = false;
    int polled = 0, ran = 0;
    AskCheck::wait(
        scheduler, clock,
        [&] {
            ++polled;
            return holds;
        },
        90'000, [&] { ++ran; });
    // The first poll came at 0 ms, inside the call, so 99 ms adds none and the 100th brings the
    // second.
    scheduler.advance(99);
    EXPECT_EQ(polled, 1);
    scheduler.advance(1);
    EXPECT_EQ(polled, 2);
    // Polls at 200, 300 and 400 ms: 2 + 3 = 5.
    scheduler.advance(300);
    EXPECT_EQ(polled, 5);
    EXPECT_EQ(ran, 0);
    // Changing the flag does nothing by itself; the poll at 500 ms has to see it.
    holds = true;
    scheduler.advance(100);
    EXPECT_EQ(polled, 6);
    EXPECT_EQ(ran, 1);
    scheduler.advance(1000);
    EXPECT_EQ(polled, 6) << "the wait is over";
    EXPECT_EQ(ran, 1);
}

TEST(AskCheckWait, GoesOnOnlyOnceMoreThanTheCapHasPassed)
{
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    int ran = 0;
    AskCheck::wait(
        scheduler, clock, [] { return false; }, 1000, [&] { ++ran; });
    // The poll at 1,000 ms finds the cap reached but not passed, so it takes the next one, at
    // 1,100 ms, to end the wait.
    scheduler.advance(1000);
    EXPECT_EQ(ran, 0) << "exactly the cap is not past it";
    scheduler.advance(100);
    EXPECT_EQ(ran, 1);
    scheduler.advance(1000);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(scheduler.pending(), 0u);
}

namespace {
GuideStep askStep(int id, const QString& say, bool ring, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.say = say;
    // A step left without a target is the one the report marks "(no ring)".
    if (ring)
        s.target = platform::AxRect{10, 10, 40, 20};
    s.done = done;
    return s;
}
} // namespace

TEST(AskCheckReport, EachStepOnALineWithItsNoteUnderItThenTheAnswerAndWhatFollows)
{
    // The numbers jump from 2 to 7 because the report must print a step's own id, not its place in
    // the list.
    GuideState s(0);
    s.steps = {askStep(1, "Click New Note", true, true), askStep(2, "Look for the note", false),
               askStep(7, "Click Share", true)};
    s.steps[1].note = QStringLiteral("It is at the top.");
    s.steps[2].note = QStringLiteral("Share is the arrow.");
    s.answer = QStringLiteral("Which folder?");
    s.after = QStringLiteral("Then it is shared.");
    EXPECT_EQ(AskCheck::report("after: where?", s),
              QStringList({"== after: where?", "  1. [done] Click New Note", "  2. Look for the note (no ring)",
                           "     \u21B3 It is at the top.", "  7. Click Share", "     \u21B3 Share is the arrow.",
                           "  ? Which folder?", "  then: Then it is shared."}));
}

TEST(AskCheckReport, NoAnswerAndNoClosingTextAddNoLines)
{
    GuideState s(0);
    EXPECT_EQ(AskCheck::report("steps (first 0 crossed off)", s), QStringList{"== steps (first 0 crossed off)"});
    s.steps = {askStep(1, "Click Save", true)};
    // Even a null QString, once assigned, counts as an answer and gets its "?" line; the state
    // above, whose answer was never set, gets none.
    s.answer = QString();
    EXPECT_EQ(AskCheck::report("t", s), QStringList({"== t", "  1. Click Save", "  ? "}))
        << "an empty answer is still an answer";
}
