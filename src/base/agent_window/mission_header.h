#pragma once
// The mission page header's rules as text and state: the title, the one-line status ("Active ·
// Every day at 08:00 · next run Wed 08:00"), the status dot, whether the run control may start
// a run, the brief and until lines, the engine arguments of its run and stop buttons, and the
// popover bindings over the window state. Markers are read from the agent folder at every call.
#include "base/agents/agent.h"
#include "base/agents/mission.h"
#include "base/look/clock_style.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class HubState;
class AgentEngine;
class AgentStore;
struct Agent;

namespace MissionHeaderModel {

inline const QString titleHelp = QStringLiteral("About this mission: what it's for, when it runs, its team, memory");
inline const QString chatHelp = QStringLiteral("Chat about this mission, with its reports as background");
inline const QString actionsHelp = QStringLiteral("Edit, archive, delete. Also on a right-click in the sidebar");
inline const QString statusHelp = QStringLiteral("When it runs, and whether it's on. Click to change");
inline const QString byHand = QStringLiteral("Runs when you press \u25B6");
// Shown under the status line when the run button's engine launch ended without a run.
inline const QString pullFailed = QStringLiteral("The run didn't start. The log says why.");

// The predicted next run of an agent's mission; none when it only runs by hand or is off.
using NextRun = std::function<std::optional<QDateTime>(const Agent&)>;
// The fleet views' prediction over `store`, at `now` when given, else at the store clock's present.
NextRun fleetNextRun(const AgentStore& store, std::function<QDateTime()> now = {});

// The mission's title; without a mission the persona's name for "chat", else the folder name
// with each word capitalised.
QString title(const Agent& agent, const QString& persona);
// The title button's popover key: "mission:" and the agent's name.
QString inspectKey(const Agent& agent);

// The mission's kind is "watch".
bool isWatch(const Agent& agent);
// A pull, report or check of the mission is working. A chat turn about it is not: it neither
// blocks the run button nor changes the status line, as the engine pulls alongside chats.
bool working(const Agent& agent, const AgentStore& store);
// Neither "done" nor "archived" is in the folder.
bool canRun(const Agent& agent);
// The status dot is green while "done" is absent, whatever runs.
bool dotOn(const Agent& agent);

// What the status line is made of, gathered from the agent and the store.
struct StatusFacts {
    bool done = false;
    QString pausedReason; // read only while done
    bool working = false;
    bool watch = false;
    std::optional<QString> scheduleLabel; // the mission's schedule, as text
    std::optional<QDateTime> nextRun;     // asked for only when neither done nor working
};
QString statusLine(const StatusFacts& facts, const Clock::Context& clock);
StatusFacts facts(const Agent& agent, const AgentStore& store, const NextRun& nextRun,
                  const Mission::Schedule::LabelContext& labels);
QString statusLine(const Agent& agent, const AgentStore& store, const NextRun& nextRun, const Clock::Context& clock,
                   const Mission::Schedule::LabelContext& labels);

// The brief, when there is a mission and its brief is not empty.
std::optional<QString> briefLine(const Agent& agent);
// "Until: " and the watch condition, for a watch mission with a non-empty condition.
std::optional<QString> untilLine(const Agent& agent);

// "pull", the name and the "agents" model arguments; "stop" and the name.
QStringList pullArgs(const QString& name, const QStringList& modelArgs);
QStringList stopArgs(const QString& name);
// The run button: a pull with the model setting of "agents". `started` hears whether the
// engine started a run (it ran, exited 0 and named one), so a failed launch can be told.
void pull(AgentStore& store, const Agent& agent, std::function<void(bool started)> started = {});
// The stop button: the store refreshes when the engine process ends.
void stop(AgentEngine& engine, const Agent& agent);

// A popover bound to `inspect` for a key: shown while it holds the key; dismissing clears it
// whatever it held; opening is the button's job, so writing true does nothing.
bool inspecting(const HubState& state, const QString& key);
void setInspecting(HubState& state, const QString& key, bool shown);
// The status row's quick edit popover, the same way over `quickEdit` and the agent's name.
bool quickEditing(const HubState& state, const Agent& agent);
void setQuickEditing(HubState& state, const Agent& agent, bool shown);
// The information popover's "Edit mission": it closes, the quick edit opens.
void editFromInfo(HubState& state, const Agent& agent);

} // namespace MissionHeaderModel
