#pragma once
// Time for a simulated desktop. Delays (an app's landing and activation delays, a delayed
// grant, a script step) are scheduled on it; a blocking request lets time pass for its caller.
// The manual clock never sleeps: a request on the GUI thread moves it, one on a worker returns
// at once; the real clock sleeps.
#include <QMutex>
#include <QThread>
#include <functional>
#include <map>
#include <memory>

namespace platform::sim {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock started.
    virtual qint64 nowMs() const = 0;
    // Runs `fn` on the GUI thread, `ms` from now.
    virtual void after(qint64 ms, std::function<void()> fn) = 0;
    // A blocking request of `ms` made on the calling thread.
    virtual void pass(qint64 ms) = 0;

    static bool onGuiThread();
};

// Driven by the test. Tasks run in time order (ties in the order they were scheduled) during
// advance(); time moved by a request runs them at the next advance.
class ManualClock final : public Clock {
public:
    qint64 nowMs() const override;
    void after(qint64 ms, std::function<void()> fn) override;
    void pass(qint64 ms) override;
    void advance(qint64 ms);
    size_t pending() const;

private:
    mutable QMutex lock_;
    qint64 now_ = 0;
    quint64 seq_ = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> tasks_;
};

// Wall time: timers of the GUI thread's event loop, and requests that sleep.
class RealClock final : public Clock {
public:
    RealClock();
    qint64 nowMs() const override;
    void after(qint64 ms, std::function<void()> fn) override;
    void pass(qint64 ms) override;

private:
    qint64 startMs_;
};

// Over hooks, for tests whose own manual clock and scheduler should drive the desktop.
class HookClock final : public Clock {
public:
    struct Hooks {
        std::function<qint64()> now;
        std::function<void(qint64 ms, std::function<void()> fn)> after;
        std::function<void(qint64 ms)> pass;
    };
    explicit HookClock(Hooks hooks) : hooks_(std::move(hooks)) {}
    qint64 nowMs() const override { return hooks_.now(); }
    void after(qint64 ms, std::function<void()> fn) override { hooks_.after(ms, std::move(fn)); }
    void pass(qint64 ms) override
    {
        if (hooks_.pass)
            hooks_.pass(ms);
    }

private:
    Hooks hooks_;
};

} // namespace platform::sim
