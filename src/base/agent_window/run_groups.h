#pragma once
// The mission page's run list as rules: the runs grouped by team batch, what each entry of the
// list is (a live batch card or a report card, in which order), which card is open, who wrote a
// run, and the reply on a report that becomes a side-chat message. Everything is worked out
// afresh from the runs and their small files on each call; only HubState::toggled carries
// state between calls.
#include "base/agents/agent.h"
#include "base/agents/run.h"
#include "base/look/clock_style.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class AgentEngine;
class AgentStore;
class HubState;

namespace RunGroups {

// One team batch: the lead's report run, if one exists, and the members' runs newest first.
struct TeamGroup {
    QString id;
    std::optional<Run> report;
    QList<Run> pulls;
    bool operator==(const TeamGroup&) const = default;
};

// The batch a run belongs to: its trimmed "batch" file; the run's own id when that file is
// missing, unreadable or empty (an empty batch names no batch, so it must not lump unrelated
// runs together).
QString batchKey(const Run& run);

// The runs (newest first, as the store lists them) grouped by batch, the group of the newest
// run first. A run with a readable "satellite" file (even an empty one) is a member's pull;
// any other run is the lead's report, and of several in one batch the newest is the report,
// since a report written again supersedes the earlier one.
QList<TeamGroup> teamGroups(const QList<Run>& runs);

// A mission with at least one team agent lists its runs by batch.
bool isTeam(const Agent& agent);

// A batch shows as live progress until its report exists and has left "working".
bool inFlight(const TeamGroup& group);

// One entry of the run list, in display order; number 0 is the newest.
struct Entry {
    enum class Kind { live, report };
    Kind kind = Kind::report;
    QString id; // the group's id in a team list, the run's id in a solo one
    int number = 0;
    std::optional<Run> report; // the card's run; for a live entry, the batch's report if any
    QList<Run> pulls;          // the batch's member runs; empty in a solo list
    bool operator==(const Entry&) const = default;
};
// `runs` are the agent's pulls, newest first.
QList<Entry> entries(const Agent& agent, const QList<Run>& runs);

inline const QString noChecks = QStringLiteral("No checks yet. Press Check now, or set a schedule.");
inline const QString noPulls = QStringLiteral("No pulls yet. Press Pull now, or set a schedule.");
inline const QString emptySymbol = QStringLiteral("arrow.clockwise.circle");
// The empty state's words: about checks for a watch mission, about pulls otherwise.
QString emptyText(const Agent& agent);

// A card's open state over HubState::toggled: `newest` unless the run's id was toggled, and
// any write flips the id in or out of that set.
struct OpenBinding {
    HubState* state;
    QString id;
    bool newest;
    bool value() const;
    void set(bool open) const;
};
OpenBinding openBinding(HubState& state, bool newest, const Run& run);

// Who wrote a run: the member named by its "satellite" file, "Heartbeat", "Watcher", the
// mission's role, "Lead" in a team, else "Agent".
QString author(const Run& run, const Agent& agent);

// How a reply names the report: its start as an abbreviated date and a short time, else the
// run's id.
QString reportLabel(const Run& run, const Clock::Context& clock);

// A reply on a report: opens the side chat; the empty text only puts an opening line into its
// composer, any other text is sent as a chat about the mission and the side chat turns to the
// mission's latest conversation.
using ChatAbout = std::function<void(const Agent&, const QString&)>;
void replyTo(const Run& run, const QString& text, const Agent& agent, HubState& state, const ChatAbout& chat,
             const Clock::Context& clock);
void replyTo(const Run& run, const QString& text, const Agent& agent, HubState& state, AgentEngine& engine);

} // namespace RunGroups
