#include "base/foundation/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace foundation {

// ---------------------------------------------------------------------------------------------
// System clock

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

// ---------------------------------------------------------------------------------------------
// Qt scheduler
//
// Every task owns a single-shot QTimer that is re-armed towards a deadline on a monotonic clock.
// Re-arming by hand, rather than using a repeating QTimer, keeps a repeating task from drifting
// when its work takes a while, and lets waits longer than QTimer's int range (about 24 days)
// be chained in pieces.

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer* origin = [] {
        auto* t = new QElapsedTimer;
        t->start();
        return t;
    }();
    return origin->elapsed();
}

} // namespace

struct QtScheduler::Entry {
    QTimer* timer = nullptr;
    qint64 period = 0; // 0 for a single-shot task
    qint64 dueMs = 0;  // on monotonicMs()
    // Shared so a task that cancels itself keeps its own closure alive until it returns.
    std::shared_ptr<std::function<void()>> fn;

    ~Entry()
    {
        if (!timer)
            return;
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        // The entry may go away from inside the timer's own timeout signal (a task cancelling
        // itself), where deleting the emitter outright is not safe.
        timer->deleteLater();
    }
};

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler()
{
    // Entries go first, while their timers (our children) still exist.
    entries_.clear();
}

TaskId QtScheduler::after(qint64 ms, std::function<void()> fn) { return add(ms, false, std::move(fn)); }

TaskId QtScheduler::every(qint64 ms, std::function<void()> fn) { return add(ms, true, std::move(fn)); }

void QtScheduler::cancel(TaskId id) { entries_.erase(id); }

namespace {

void arm(QTimer* timer, qint64 waitMs) { timer->start(int(std::clamp<qint64>(waitMs, 0, INT_MAX))); }

} // namespace

TaskId QtScheduler::add(qint64 ms, bool repeat, std::function<void()> fn)
{
    const TaskId id = next_++;
    ms = std::max<qint64>(ms, 0);
    auto entry = std::make_unique<Entry>();
    // A repeating task with no period would starve the event loop.
    entry->period = repeat ? std::max<qint64>(ms, 1) : 0;
    entry->dueMs = monotonicMs() + (repeat ? entry->period : ms);
    entry->fn = std::make_shared<std::function<void()>>(std::move(fn));
    entry->timer = new QTimer(this);
    entry->timer->setSingleShot(true);
    entry->timer->setTimerType(Qt::PreciseTimer);
    connect(entry->timer, &QTimer::timeout, this, [this, id] {
        auto it = entries_.find(id);
        if (it == entries_.end())
            return;
        Entry& e = *it->second;
        const qint64 now = monotonicMs();
        if (e.dueMs > now) {
            // Woken early, or a long wait being served in pieces.
            arm(e.timer, e.dueMs - now);
            return;
        }
        auto task = e.fn;
        if (e.period > 0) {
            e.dueMs += e.period;
            // After a stall (a suspended machine, a blocked loop) skip the missed turns
            // instead of firing them back to back.
            if (e.dueMs <= now)
                e.dueMs = now + e.period;
            arm(e.timer, e.dueMs - now);
        } else {
            entries_.erase(it);
        }
        if (*task)
            (*task)();
    });
    arm(entry->timer, entry->dueMs - monotonicMs());
    entries_.emplace(id, std::move(entry));
    return id;
}

Scheduler& Scheduler::main()
{
    static QtScheduler* instance = [] {
        auto* s = new QtScheduler;
        // Timers fire on the thread that owns them, and the main scheduler belongs to the
        // GUI thread whoever touches it first.
        if (auto* app = QCoreApplication::instance(); app && s->thread() != app->thread())
            s->moveToThread(app->thread());
        return s;
    }();
    return *instance;
}

// ---------------------------------------------------------------------------------------------
// Manual scheduler

TaskId ManualScheduler::after(qint64 ms, std::function<void()> fn)
{
    const TaskId id = next_++;
    tasks_.emplace(id, Task{clock_.nowMs() + std::max<qint64>(ms, 0), seq_++, 0, std::move(fn)});
    return id;
}

TaskId ManualScheduler::every(qint64 ms, std::function<void()> fn)
{
    const TaskId id = next_++;
    // A zero period would never let advance() finish.
    const qint64 period = std::max<qint64>(ms, 1);
    tasks_.emplace(id, Task{clock_.nowMs() + period, seq_++, period, std::move(fn)});
    return id;
}

void ManualScheduler::cancel(TaskId id) { tasks_.erase(id); }

void ManualScheduler::advance(qint64 ms)
{
    const qint64 target = clock_.nowMs() + std::max<qint64>(ms, 0);
    for (;;) {
        // The earliest task due by the target; a repeating task keeps its place among ties
        // from when it was first scheduled.
        auto next = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.due > target)
                continue;
            if (next == tasks_.end() || it->second.due < next->second.due
                || (it->second.due == next->second.due && it->second.seq < next->second.seq))
                next = it;
        }
        if (next == tasks_.end())
            break;

        const TaskId id = next->first;
        Task& task = next->second;
        if (task.due > clock_.nowMs())
            clock_.set(task.due);

        // The closure runs outside the map, so it may cancel itself or schedule more work.
        std::function<void()> fn = std::move(task.fn);
        if (task.period > 0) {
            task.due += task.period;
            task.fn = nullptr;
        } else {
            tasks_.erase(next);
        }
        if (fn)
            fn();
        if (auto again = tasks_.find(id); again != tasks_.end() && !again->second.fn)
            again->second.fn = std::move(fn);
    }
    if (clock_.nowMs() < target)
        clock_.set(target);
}

} // namespace foundation
