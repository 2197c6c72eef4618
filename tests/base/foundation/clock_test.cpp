/*
 * Tests the clocks and the two schedulers built on the Scheduler interface. ManualScheduler moves
 * a ManualClock forward itself, so its tests state the exact millisecond and order of each run
 * without waiting. QtScheduler needs a turning event loop, so its tests spin until a flag is set
 * and use a later task as proof that enough time has passed for an unwanted run to show.
 */
#include "base/foundation/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace foundation;

namespace {

constexpr qint64 kStart = 1'000'000;

// The clock is declared before the scheduler that is built on it, so it is constructed first and
// destroyed last.
struct ManualSchedulerTest : ::testing::Test {
    ManualClock clock{kStart};
    ManualScheduler scheduler{clock};
    // What ran, with the clock each task saw, relative to the start.
    std::vector<std::pair<std::string, qint64>> ran;

    // The clock is read when the returned closure runs, not when it is made, so each entry holds
    // the time at which the task really ran.
    std::function<void()> record(std::string name)
    {
        return [this, name] { ran.emplace_back(name, clock.nowMs() - kStart); };
    }
};

using Runs = std::vector<std::pair<std::string, qint64>>;

TEST_F(ManualSchedulerTest, RunsDueTasksInTimeOrderWithTiesInSchedulingOrder)
{
    // Tasks are added out of time order, so a scheduler that merely ran them as they came would
    // fail.
    scheduler.after(30, record("c"));
    scheduler.after(10, record("a"));
    scheduler.after(20, record("b1"));
    scheduler.after(20, record("b2"));
    scheduler.after(0, record("now"));
    scheduler.after(-5, record("past")); // a negative wait counts as none
    scheduler.after(31, record("later"));

    // The end of the window is included: the task at 30 runs and the one at 31 stays pending until
    // the next advance.
    scheduler.advance(30);

    EXPECT_EQ(ran, (Runs{{"now", 0}, {"past", 0}, {"a", 10}, {"b1", 20}, {"b2", 20}, {"c", 30}}));
    EXPECT_EQ(clock.nowMs(), kStart + 30);
    EXPECT_EQ(scheduler.pending(), 1u);

    scheduler.advance(1);
    EXPECT_EQ(ran.back(), (std::pair<std::string, qint64>{"later", 31}));
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(ManualSchedulerTest, RunDueRunsOnlyWhatIsDueWithoutMovingTheClock)
{
    scheduler.after(0, record("zero"));
    scheduler.after(1, record("one"));
    scheduler.runDue();
    EXPECT_EQ(ran, (Runs{{"zero", 0}}));
    EXPECT_EQ(clock.nowMs(), kStart);
    EXPECT_EQ(scheduler.pending(), 1u);
}

TEST_F(ManualSchedulerTest, RepeatingTasksReArmAndKeepTheirPlaceAmongTies)
{
    scheduler.every(10, record("tick"));
    scheduler.after(20, record("once"));
    // The tick re-arms at 10 for 20, after "once" was already waiting for 20, yet still runs
    // first: it keeps the place it got when every() was called. The next tick is due at 40,
    // outside this window.
    scheduler.advance(35);
    EXPECT_EQ(ran, (Runs{{"tick", 10}, {"tick", 20}, {"once", 20}, {"tick", 30}}));
    EXPECT_EQ(scheduler.pending(), 1u);

    ran.clear();
    scheduler.advance(5);
    EXPECT_EQ(ran, (Runs{{"tick", 40}}));
}

TEST_F(ManualSchedulerTest, ZeroPeriodRepeatsOncePerMillisecond)
{
    // A period of 0 acts like 1, with the first run at 1 and not at 0. A task due again at the
    // same instant would keep advance from ever finishing.
    scheduler.every(0, record("spin"));
    scheduler.advance(3);
    EXPECT_EQ(ran, (Runs{{"spin", 1}, {"spin", 2}, {"spin", 3}}));
}

TEST_F(ManualSchedulerTest, TasksScheduledDuringAdvanceRunWhenInsideTheWindow)
{
    // The inner waits count from 10, the time the outer task sees, and not from the end of the
    // window: they fall due at 10, 15 and 25, and the window closes at 20.
    scheduler.after(10, [&] {
        record("outer")();
        scheduler.after(0, record("immediate"));
        scheduler.after(5, record("inside"));
        scheduler.after(15, record("outside"));
    });
    scheduler.advance(20);
    EXPECT_EQ(ran, (Runs{{"outer", 10}, {"immediate", 10}, {"inside", 15}}));
    EXPECT_EQ(scheduler.pending(), 1u);
    EXPECT_EQ(clock.nowMs(), kStart + 20);
}

TEST_F(ManualSchedulerTest, CancelDuringAdvanceIsSafe)
{
    // Declared ahead and captured by reference, because the canceller is scheduled before the
    // handle it needs exists.
    TaskId later = 0;
    scheduler.after(10, [&] {
        record("canceller")();
        scheduler.cancel(later);
    });
    later = scheduler.after(20, record("cancelled"));

    TaskId self = 0;
    int selfRuns = 0;
    // Runs at 5 and 10 and cancels itself during the second run, so the scheduler must not re-arm
    // it once the closure returns.
    self = scheduler.every(5, [&] {
        ++selfRuns;
        if (selfRuns == 2)
            scheduler.cancel(self);
    });

    // A single-shot task cancelling itself while it runs.
    TaskId once = 0;
    // The closure goes on using its captures after cancelling itself, so the cancel must not
    // destroy it while it runs.
    once = scheduler.after(1, [&] {
        scheduler.cancel(once);
        record("once")();
    });

    scheduler.advance(100);
    EXPECT_EQ(ran, (Runs{{"once", 1}, {"canceller", 10}}));
    EXPECT_EQ(selfRuns, 2);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(ManualSchedulerTest, RepeatingTaskKeepsItsClosureAcrossRuns)
{
    // The shared counter tells two things: its value shows that the closure still works after the
    // first run, and its use count that no extra copies pile up. The second owner is this test.
    auto counter = std::make_shared<int>(0);
    scheduler.every(1, [counter] { ++*counter; });
    scheduler.advance(4);
    EXPECT_EQ(*counter, 4);
    EXPECT_EQ(counter.use_count(), 2); // one copy, held by the scheduler
}

TEST_F(ManualSchedulerTest, HandlesAreDistinctAndCancelOfUnknownIsHarmless)
{
    // 0 is never handed out, which lets a TaskId of 0 stand for no task.
    const TaskId a = scheduler.after(1, [] {});
    const TaskId b = scheduler.every(1, [] {});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    scheduler.cancel(0);
    scheduler.cancel(a + b + 100);
    EXPECT_EQ(scheduler.pending(), 2u);
    scheduler.cancel(a);
    // Cancelling the same handle twice must not take away the other task, so one stays pending.
    scheduler.cancel(a);
    EXPECT_EQ(scheduler.pending(), 1u);
}

TEST(ClockTest, ManualClockConversions)
{
    ManualClock clock(1'700'000'000'500);
    EXPECT_EQ(clock.now(), QDateTime::fromMSecsSinceEpoch(1'700'000'000'500));
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 1'700'000'000.5);
    clock.advance(-500);
    EXPECT_EQ(clock.nowMs(), 1'700'000'000'000);
    clock.set(7);
    EXPECT_EQ(clock.nowMs(), 7);
}

TEST(ClockTest, SystemClockReadsTheWallClock)
{
    EXPECT_EQ(&Clock::system(), &Clock::system());
    // Reading the time on both sides of the call gives exact bounds without a guessed tolerance.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = Clock::system().nowMs();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

// Spins the event loop until `done` holds; false if it never does.
bool spinUntil(const std::function<bool()>& done)
{
    // The condition is tested before the deadline, so one that comes true in the last turn still
    // counts as met.
    QDeadlineTimer deadline(10'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

TEST(QtSchedulerTest, ZeroWaitRunsOnTheNextTurnOfTheLoop)
{
    QtScheduler scheduler;
    std::vector<int> order;
    // The longer wait is scheduled first, so the result shows order by time and not by call.
    // Nothing may run before the loop turns, not even the wait of 0.
    scheduler.after(20, [&] { order.push_back(20); });
    scheduler.after(0, [&] { order.push_back(0); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{0, 20}));
}

TEST(QtSchedulerTest, RepeatingTaskCancelledFromInsideStops)
{
    QtScheduler scheduler;
    int runs = 0;
    TaskId id = 0;
    id = scheduler.every(1, [&] {
        if (++runs == 3)
            scheduler.cancel(id);
    });
    ASSERT_TRUE(spinUntil([&] { return runs >= 3; }));
    bool sentinel = false;
    // For a task with a period of 1 ms, 30 ms leave ample time for a fourth run if the cancel had
    // failed.
    scheduler.after(30, [&] { sentinel = true; });
    ASSERT_TRUE(spinUntil([&] { return sentinel; }));
    EXPECT_EQ(runs, 3);
}

TEST(QtSchedulerTest, CancelledAndSelfCancellingSingleShotTasks)
{
    QtScheduler scheduler;
    bool cancelledRan = false, selfRan = false, done = false;
    const TaskId cancelled = scheduler.after(0, [&] { cancelledRan = true; });
    TaskId self = 0;
    self = scheduler.after(0, [&] {
        scheduler.cancel(self);
        selfRan = true;
    });
    // The loop has not turned since the task was scheduled, so it is still waiting when it is
    // cancelled.
    scheduler.cancel(cancelled);
    scheduler.after(10, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(selfRan);
}

TEST(QtSchedulerTest, TasksDieWithTheScheduler)
{
    bool ran = false, done = false;
    // Lives outside the inner block and keeps the loop supplied with a timer after the other
    // scheduler is gone. The flags outlive both, as the closures refer to them.
    QtScheduler survivor;
    {
        QtScheduler scheduler;
        scheduler.after(0, [&] { ran = true; });
        scheduler.every(1, [&] { ran = true; });
    }
    survivor.after(10, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(ran);
}

TEST(QtSchedulerTest, MainSchedulerIsOneInstanceOnTheGuiThread)
{
    // Calling main() from a worker checks that the instance does not depend on the calling thread,
    // even if this is its first use in the process. The wait below ends the worker before its
    // result is read.
    Scheduler* fromWorker = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] { fromWorker = &Scheduler::main(); }));
    worker->start();
    ASSERT_TRUE(worker->wait(10'000));
    EXPECT_EQ(fromWorker, &Scheduler::main());

    auto* qt = dynamic_cast<QtScheduler*>(&Scheduler::main());
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->thread(), QCoreApplication::instance()->thread());

    bool ran = false;
    Scheduler::main().after(0, [&] { ran = true; });
    EXPECT_TRUE(spinUntil([&] { return ran; }));
}

} // namespace
