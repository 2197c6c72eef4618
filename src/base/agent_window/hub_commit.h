#pragma once
// Where an agent edited in the agent editor lands: the saved mission it belongs to, rewritten
// from a fresh draft of that mission, or the window's unsaved draft when no mission is named or
// the named one has gone meanwhile; and where the window turns when the mission form is left.
// Pure: the window does the saving and the state writes.
#include "base/agent_window/hub_state.h"
#include "base/agents/agent.h"
#include "base/agents/mission.h"
#include "base/mission_editor/agent_edit_target.h"
#include "base/mission_editor/mission_draft.h"

#include <QList>
#include <QString>
#include <optional>

namespace HubCommit {

// A mission to hand to AgentStore::save().
struct Save {
    Mission mission;
    QString name;
    bool pullNow = false;
    bool keepState = true;
};

struct Result {
    std::optional<Save> save;          // the saved mission's rewrite
    std::optional<MissionDraft> draft; // the window's draft with the edit applied
    // Why the saved mission was not rewritten: the team the edit would make breaks the form's
    // team rules. Nothing is written then.
    std::optional<QString> refused;
};

// The saved mission the target names: the first of `allMissions` with that name.
const Agent* target(const AgentEditTarget& target, const QList<Agent>& allMissions);

// Whether the edited agent belongs to a team: a saved mission with at least one team agent, or
// otherwise a draft with two or more.
bool isTeam(const AgentEditTarget& target, const QList<Agent>& allMissions, const MissionDraft& draft);

// Applies `sat` (none removes the agent) at the target's position. An edit that changes nothing
// (a stale position, removing the last agent, removing without a position) gives neither a save
// nor a draft, so nothing is written. An edit of a saved mission is checked as the form checks
// a team; the window's draft is checked by the form when it is saved.
Result commit(const AgentEditTarget& target, const std::optional<MissionDraft::Satellite>& sat,
              const QList<Agent>& allMissions, const MissionDraft& draft);

// Where the mission form's Cancel goes: back to the edited mission's page, or nothing selected
// for a new one.
std::optional<HubState::Selection> cancelSelection(const MissionDraft& draft);

} // namespace HubCommit
