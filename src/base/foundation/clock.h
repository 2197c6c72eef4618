#pragma once
// Injected time. Services read "now" from a Clock and defer work through a Scheduler, so
// tests replace both with manual ones and a 300-second wait runs in microseconds.
#include <QDateTime>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970 (UTC).
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    double nowSeconds() const { return nowMs() / 1000.0; }

    // The process-wide system clock.
    static Clock& system();
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000) : ms_(startMs) {}
    qint64 nowMs() const override { return ms_; }
    void set(qint64 ms) { ms_ = ms; }
    void advance(qint64 ms) { ms_ += ms; }

private:
    qint64 ms_;
};

// A handle for cancelling scheduled work; 0 is never a valid handle.
using TaskId = quint64;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `fn` once, `ms` milliseconds from now (0: on the next turn of the event loop).
    virtual TaskId after(qint64 ms, std::function<void()> fn) = 0;
    // Runs `fn` every `ms` milliseconds until cancelled.
    virtual TaskId every(qint64 ms, std::function<void()> fn) = 0;
    virtual void cancel(TaskId id) = 0;

    // The process-wide scheduler over the Qt event loop of the GUI thread.
    static Scheduler& main();
};

// Timers of the Qt event loop on the thread that owns the scheduler. Call it from that
// thread only; work elsewhere hops over first (QMetaObject::invokeMethod). A task may cancel
// itself, or any other task, while it runs.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;
    TaskId after(qint64 ms, std::function<void()> fn) override;
    TaskId every(qint64 ms, std::function<void()> fn) override;
    void cancel(TaskId id) override;

private:
    TaskId add(qint64 ms, bool repeat, std::function<void()> fn);
    struct Entry;
    std::map<TaskId, std::unique_ptr<Entry>> entries_;
    TaskId next_ = 1;
};

// A scheduler driven by hand over a ManualClock: advance() moves the clock and runs, in time
// order (ties in the order they were scheduled), every task that falls due on the way.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) {}
    TaskId after(qint64 ms, std::function<void()> fn) override;
    TaskId every(qint64 ms, std::function<void()> fn) override;
    void cancel(TaskId id) override;
    // Moves the clock forward by `ms`, running what falls due; tasks that schedule further
    // tasks within the window see them run too.
    void advance(qint64 ms);
    // Runs what is due now without moving the clock.
    void runDue() { advance(0); }
    size_t pending() const { return tasks_.size(); }

private:
    struct Task {
        qint64 due;
        quint64 seq;
        qint64 period;
        std::function<void()> fn;
    };
    ManualClock& clock_;
    std::map<TaskId, Task> tasks_;
    TaskId next_ = 1;
    quint64 seq_ = 0;
};

} // namespace foundation
