#pragma once
// The trust gate: work that may only run with accessibility trust runs at once when trust is
// there, else it waits in a queue that is released, in order, when trust arrives: told by the
// platform, or found by a 2.0 s poll where the platform cannot tell.
// Everything here runs on the main thread.
#include "base/foundation/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Privacy;
}

class TrustGate {
public:
    using Work = std::function<void()>;
    static constexpr qint64 pollMs = 2000;

    TrustGate(platform::Privacy& privacy, foundation::Scheduler& scheduler);
    ~TrustGate();
    TrustGate(const TrustGate&) = delete;
    TrustGate& operator=(const TrustGate&) = delete;

    // Runs `work` before returning when trusted; otherwise queues it behind earlier work and
    // starts the poll if it is not running yet.
    void whenTrusted(Work work);

    bool waiting() const { return timer_ != 0 || (watch_ && !pending_.isEmpty()); }
    qsizetype pendingCount() const { return pending_.size(); }

private:
    void tick();
    platform::Privacy& privacy_;
    foundation::Scheduler& scheduler_;
    QList<Work> pending_;
    foundation::TaskId timer_ = 0;
    std::unique_ptr<QObject> watch_; // the context of the platform's change calls, once asked
    bool watched_ = false;
};

namespace Access {

// The process's gate, over the installed privacy provider and the main scheduler.
void whenTrusted(TrustGate::Work work);
TrustGate& gate();
// Replaces the process's gate (tests, simulated desktops); none puts the default back.
void useGate(std::unique_ptr<TrustGate> gate);

// The name System Settings gives the accessibility permission, worked out at each use:
// "Device Control and Data Access" from macOS 27 on, else "Accessibility".
QString permissionName();
QString permissionNameFor(int macMajorVersion);
// The platform's operating-system major version as the texts count it. Linux reports 14, so
// its texts say "Accessibility".
int osMajorVersion();
void setOsMajorVersion(std::function<int()> reader);

} // namespace Access
