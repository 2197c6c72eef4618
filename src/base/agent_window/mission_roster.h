#pragma once
// The mission page's roster as chips: the one agent of a mission without a team, or the lead
// and each team agent, with their titles, notes, colours, popover keys, and the agent editor
// targets their Edit and the add button open.
#include "base/agents/mission.h"
#include "base/look/palette.h"
#include "base/mission_editor/agent_edit_target.h"

#include <QList>
#include <QString>
#include <optional>

class HubState;
struct Agent;

namespace MissionRosterModel {

inline const QString addHelp = QStringLiteral("Add an agent to this mission");

// What an agent reads, in one line: "r/cooking · HN “agents” · web “garden tools”"; "the web"
// when it reads nothing.
QString sources(const Mission::Sources& sources);

struct Chip {
    QString title;
    QString note;
    Palette::Tone color;
    std::optional<QString> symbol;    // else the title's initial
    QString key;                      // its popover's key in HubState::inspect
    std::optional<QString> satellite; // the team agent it stands for
    bool editable = true;             // the lead of a team has no Edit in its inspector

    // The title's first character upper-cased, drawn when there is no symbol.
    QString initial() const;
    QString help() const { return title + QStringLiteral(": click for its attributes"); }
    bool operator==(const Chip&) const = default;
};

// Solo chip, or lead chip then one chip per team agent in stored order; the add button follows.
QList<Chip> chips(const Agent& agent);
// What an agent of the mission does, as the agent inspector's role line says it: a team agent
// (`member`), an officer with a role, a team's lead, a heartbeat, a watcher, or a plain agent.
QString roleLine(const Agent& agent, const std::optional<QString>& member);
// Chips are 84 points wide with notes shown, 60 without; the add button always 60.
double chipWidth(bool notes);

// The inspector's Edit: closes the popover, then asks to edit the chip's agent of the
// mission's draft (index 0 for the solo chip, the first team entry of that name otherwise).
void edit(HubState& state, const Agent& agent, const Chip& chip);
// The add button: a new blank agent for the mission, no index.
void add(HubState& state, const Agent& agent);

} // namespace MissionRosterModel
