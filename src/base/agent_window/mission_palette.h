#pragma once
// The colours of a mission and of the members of its team, taken from the one table of named
// colours.
#include "base/look/palette.h"

#include <QString>

struct Mission;

namespace MissionPalette {

// A mission's colour by its kind: "watch" green, "heartbeat" red, "task" purple, anything
// else (no mission, no kind, "orbit", "Heartbeat") orbit blue.
Palette::Tone color(const Mission* mission);
// A team member's colour: the agent colour at the position of the first satellite of that
// name, cycling every six; `member` for a name not in the team or no team.
Palette::Tone color(const QString& agent, const Mission* mission);

} // namespace MissionPalette
