#include "base/paste/delivery_queue.h"

#include <memory>

void DeliveryQueue::add(Job job)
{
    waiting_.append(std::move(job));
    if (running_)
        return;
    running_ = true;
    scheduler_.after(0, [this] { startNext(); });
}

void DeliveryQueue::startNext()
{
    if (waiting_.isEmpty()) {
        running_ = false;
        return;
    }
    Job job = waiting_.takeFirst();
    // A job that says it finished twice must not start two others.
    auto done = std::make_shared<bool>(false);
    job([this, done] {
        if (*done)
            return;
        *done = true;
        scheduler_.after(0, [this] { startNext(); });
    });
}
