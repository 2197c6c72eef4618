/*
 * Implements the manual and the wall clock behind one interface. The manual one keeps tasks in a
 * map ordered by due time, and advance() steps the time from task to task; the real one hands
 * delays to the application's event loop and sleeps through blocking requests.
 */
#include "platform/sim/sim_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>
#include <QTimer>

namespace platform::sim {

bool Clock::onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

qint64 ManualClock::nowMs() const
{
    QMutexLocker l(&lock_);
    return now_;
}

void ManualClock::after(qint64 ms, std::function<void()> fn)
{
    QMutexLocker l(&lock_);
    // The running number breaks ties, so tasks due at the same moment run in scheduling order. A
    // negative delay counts as zero.
    tasks_.emplace(std::make_pair(now_ + std::max<qint64>(ms, 0), seq_++), std::move(fn));
}

void ManualClock::pass(qint64 ms)
{
    // A worker's request answers at once: only the GUI thread's time is the test's to move.
    if (!onGuiThread())
        return;
    QMutexLocker l(&lock_);
    now_ += std::max<qint64>(ms, 0);
}

void ManualClock::advance(qint64 ms)
{
    qint64 end;
    {
        QMutexLocker l(&lock_);
        end = now_ + std::max<qint64>(ms, 0);
    }
    for (;;) {
        std::function<void()> fn;
        {
            QMutexLocker l(&lock_);
            if (tasks_.empty() || tasks_.begin()->first.first > end) {
                now_ = std::max(now_, end);
                return;
            }
            auto it = tasks_.begin();
            // Time stops at each task: with tasks due at 10 and 20, advance(15) from 0 runs the
            // first at 10 and ends at 15.
            now_ = std::max(now_, it->first.first);
            fn = std::move(it->second);
            tasks_.erase(it);
        }
        // Called with the lock released, because a task may call after() or nowMs(), which take
        // it.
        fn();
        // A task's own requests may have moved time past the window's end.
        QMutexLocker l(&lock_);
        end = std::max(end, now_);
    }
}

size_t ManualClock::pending() const
{
    QMutexLocker l(&lock_);
    return tasks_.size();
}

RealClock::RealClock() : startMs_(QDateTime::currentMSecsSinceEpoch()) {}

qint64 RealClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch() - startMs_; }

void RealClock::after(qint64 ms, std::function<void()> fn)
{
    if (auto* app = QCoreApplication::instance())
        QTimer::singleShot(std::max<qint64>(ms, 0), app, std::move(fn));
}

void RealClock::pass(qint64 ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

} // namespace platform::sim
