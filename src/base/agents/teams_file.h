#pragma once
// teams.json in the data home: each team's objective, by the team's name.
#include <QString>
#include <functional>

namespace TeamsFile {

// teams.json in the data home.
QString path();
// teams.json beside an agents folder (the data home's, for a store over that folder).
QString besideAgents(const QString& agentsHome);

// A team's objective (empty when none), in the data home's file or in a given one.
QString objective(const QString& team);
QString objective(const QString& file, const QString& team);
// Sets a team's objective; an empty one removes the team's entry. A file that exists but
// cannot be read as a JSON object is never written over: the objective is then not saved, the
// reason is logged and false is returned.
void setObjective(const QString& team, const QString& objective);
bool setObjective(const QString& file, const QString& team, const QString& objective,
                  const std::function<void(const QString&)>& log);

} // namespace TeamsFile
