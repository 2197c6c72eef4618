#pragma once
// The fleet views' rules over the agent store: the nodes every layout draws, their status
// words and texts, the role word of a lead and the line of where the persona can be reached;
// and the next-run prediction, which the mission page's status line and its information card
// show too: when a mission's next scheduled pull is expected, from its schedule and its newest
// pull. A prediction only: it starts and writes nothing; the store's schedule clock does the
// pulling, up to a minute after the moment predicted.
#include "base/agents/mission.h"
#include "base/agents/run.h"
#include "base/fleet/fleet_node.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

class AgentStore;
struct Agent;

namespace FleetModel {

// One node per mission of the store, in the store's order, each with its team agents. Reads
// the "satellite" file of every pull and the "done" markers; FleetNodeCache keeps what it read.
QList<FleetNode> nodes(const AgentStore& store);
QList<FleetNode> nodes(const AgentStore& store, const QDateTime& now);

// The status word of the run a node is judged by (none: nothing ran), "complete" for a
// finished mission whatever its runs say.
QString status(const std::optional<Run>& run, bool done);
// What a mission or a team agent reads, on one line: "r/rust, HN “llm”, example.com"; "the
// web" when it names nothing.
QString sourcesLabel(const Mission::Sources& sources);
// The role word shown for a mission's lead: its role, else "lead" for a team, "watcher",
// "heartbeat", else "agent".
QString leadName(const std::optional<Mission>& mission);

// Where the persona can be reached: "Mac · Telegram @bot · Phone".
struct ChannelFacts {
    bool telegram = false;          // the owner's bot is switched on
    std::optional<QString> botName; // once the bot has been set up
    bool phone = false;             // the phone feature is on
};
QString channels(const ChannelFacts& facts);
// The running app's: the Telegram bridge's presence (none until it is installed) and the phone
// feature's switch.
QString channels();

// What one prediction is made of, read at call time.
struct NextRunFacts {
    bool done = false;                 // the agent's folder holds "done"
    bool anyPull = false;              // the agent has at least one pull
    std::optional<QDateTime> lastPull; // the newest pull's start, when its date reads
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // When the schedule clock last looked; a daily time before it will not be pulled today.
    // None: today's time passed without a pull is due now.
    std::optional<QDateTime> lastCheck;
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
