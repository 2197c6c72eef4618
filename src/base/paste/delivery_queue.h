#pragma once
// Deliveries one after the other. Each one borrows the clipboard and gives the user's own back
// a second after its paste; two running side by side would save each other's item and the
// user's clipboard would be lost, so a delivery starts only once the one before it has put the
// clipboard back (or left its item there for the user). Main thread only.
#include "base/foundation/clock.h"

#include <QList>
#include <functional>

class DeliveryQueue {
public:
    // A delivery; it calls `finished` once, when it no longer needs the clipboard.
    using Job = std::function<void(std::function<void()> finished)>;

    explicit DeliveryQueue(foundation::Scheduler& scheduler) : scheduler_(scheduler) {}

    // Starts the job on the next turn when nothing runs, else after the jobs before it.
    void add(Job job);
    bool busy() const { return running_; }
    qsizetype waiting() const { return waiting_.size(); }

private:
    void startNext();
    foundation::Scheduler& scheduler_;
    QList<Job> waiting_;
    bool running_ = false;
};
