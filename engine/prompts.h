#pragma once
// The texts the engine writes for the agent: its standing instructions and the requests of
// mission pulls.
#include "data_home.h"
#include "mission.h"

#include <QString>
#include <optional>

namespace engine {

// The body of the interaction-mode snippet named by the data home's `mode` file, or none.
std::optional<QString> modeStyle(const DataHome& home);

// What goes to --append-system-prompt: the persona, the mission the agent serves, and the
// style it talks in.
QString systemPrompt(const QString& persona, const std::optional<Mission>& mission,
                     const std::optional<QString>& style);

// The team objective of the mission's circle (teams.json), else the mission's own.
std::optional<QString> teamObjective(const DataHome& home, const Mission& mission);

// The request of a pull (the run's input.md).
QString pullRequest(const Mission& mission, const std::optional<QString>& objective);
QString memberRequest(const Mission& mission, const Satellite& satellite);
QString leadRequest(const Mission& mission, const std::optional<QString>& objective);
QString heartbeatRequest();

// Background that goes before the request of the mission's own run: its memory and the
// conventions by which the engine reads back the watch state and what to remember.
QString ownRunPreamble(const Mission& mission, const std::optional<QString>& memory);

} // namespace engine
