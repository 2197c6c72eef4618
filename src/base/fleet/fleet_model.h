#pragma once
// The fleet views' rules over the agent store. For now the next-run prediction, which the
// mission page's status line and its information card show too: when a mission's next
// scheduled pull is expected, from its schedule and its newest pull. A prediction only: it
// starts and writes nothing; the store's schedule clock does the pulling, up to a minute after
// the moment predicted.
#include "base/agents/mission.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

class AgentStore;
struct Agent;

namespace FleetModel {

// What one prediction is made of, read at call time.
struct NextRunFacts {
    bool done = false;                 // the agent's folder holds "done"
    bool anyPull = false;              // the agent has at least one pull
    std::optional<QDateTime> lastPull; // the newest pull's start, when its date reads
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The days searched for a daily time that the weekdays and the every-N-days gate admit.
inline constexpr int dailySearchDays = 400;

// None: nothing is scheduled (it only runs by hand, it is finished, its daily time does not
// read, or its end has passed the time found).
std::optional<QDateTime> nextRun(const Mission::Schedule& schedule, const NextRunFacts& facts);
// The agent's mission over the store's pulls, the store clock's present and the user's zone.
std::optional<QDateTime> nextRun(const Agent& agent, const AgentStore& store);
std::optional<QDateTime> nextRun(const Agent& agent, const AgentStore& store, const QDateTime& now,
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace FleetModel
