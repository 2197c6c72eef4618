#pragma once
// A live status model on a manual clock and scheduler, whose first reads wait for the test
// instead of running on a worker thread.
#include "base/foundation/clock.h"
#include "base/status/status_model.h"
#include "support/transcript_lines.h"

#include <deque>
#include <functional>
#include <utility>

namespace support {

struct StatusRig {
    foundation::ManualClock clock{QDateTime::fromString(lines::at(0), Qt::ISODateWithMs).toMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    // The first reads handed out, run when the test says.
    std::deque<std::pair<std::function<void()>, std::function<void()>>> offloaded;
    StatusModel model{deps()};

    StatusModel::Deps deps()
    {
        StatusModel::Deps d;
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.offload = [this](QObject*, std::function<void()> work, std::function<void()> done) {
            offloaded.emplace_back(std::move(work), std::move(done));
        };
        return d;
    }
    void finishFirstRead()
    {
        ASSERT_FALSE(offloaded.empty());
        auto [work, done] = offloaded.front();
        offloaded.pop_front();
        work();
        done();
    }
    void second() { scheduler.advance(StatusModel::tickMs); }
};

} // namespace support
