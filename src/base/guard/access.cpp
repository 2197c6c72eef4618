/*
 * Runs work at once under trust, or queues it until tick() finds trust and empties the queue.
 * tick() is reached through the platform's change call or, where that is not offered, through one
 * repeating task. The functions in Access share a single process-wide gate, built on first use
 * unless useGate() put one in place.
 */
#include "base/guard/access.h"

#include "base/foundation/main_thread.h"

#include "platform/privacy.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace {
std::unique_ptr<TrustGate>& installedGate()
{
    static std::unique_ptr<TrustGate> gate;
    return gate;
}

std::function<int()>& majorReader()
{
    static std::function<int()> reader;
    return reader;
}
} // namespace

TrustGate::TrustGate(platform::Privacy& privacy, foundation::Scheduler& scheduler)
    : privacy_(privacy), scheduler_(scheduler)
{
}

TrustGate::~TrustGate()
{
    // The task's callback captures this, so it must not outlive the gate.
    if (timer_)
        scheduler_.cancel(timer_);
}

void TrustGate::whenTrusted(Work work)
{
    foundation::assertMainThread();
    if (!work)
        return;
    if (privacy_.trusted()) {
        work();
        return;
    }
    pending_.append(std::move(work));
    // Asked once per gate; watched_ keeps the answer, and false leaves the queue to the poll.
    if (!watch_) {
        watch_ = std::make_unique<QObject>();
        watched_ = privacy_.watchChanges(watch_.get(), [this] {
            if (!pending_.isEmpty())
                tick();
        });
    }
    // One poll serves every queued item.
    if (!timer_ && !watched_)
        timer_ = scheduler_.every(pollMs, [this] { tick(); });
}

void TrustGate::tick()
{
    foundation::assertMainThread();
    if (!privacy_.trusted())
        return;
    if (timer_)
        scheduler_.cancel(timer_);
    // Zero means no poll is running, so work queued from inside the loop below can start a new
    // one.
    timer_ = 0;
    // Taken out first: work that has run is gone, even if it queues more or trust is lost again.
    const QList<Work> due = std::exchange(pending_, {});
    for (const Work& w : due)
        w();
}

namespace Access {

TrustGate& gate()
{
    auto& g = installedGate();
    if (!g)
        g = std::make_unique<TrustGate>(platform::Privacy::current(), foundation::Scheduler::main());
    return *g;
}

void useGate(std::unique_ptr<TrustGate> gate) { installedGate() = std::move(gate); }

void whenTrusted(TrustGate::Work work) { gate().whenTrusted(std::move(work)); }

QString permissionNameFor(int macMajorVersion)
{
    return macMajorVersion >= 27 ? QStringLiteral("Device Control and Data Access") : QStringLiteral("Accessibility");
}

int osMajorVersion()
{
    const auto& reader = majorReader();
    // Without a reader the answer is 14, which permissionNameFor() turns into "Accessibility".
    return reader ? reader() : 14;
}

void setOsMajorVersion(std::function<int()> reader) { majorReader() = std::move(reader); }

QString permissionName() { return permissionNameFor(osMajorVersion()); }

} // namespace Access
