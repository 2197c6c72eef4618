#pragma once
// Where things live: the data home (ZEPHLE_HOME, else ~/.zephle), the engine root (the folder
// above the program's bin/), the agent folders and their runs.
#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace engine {

struct DataHome {
    QString home;       // absolute, cleaned
    QString engineRoot; // absolute, cleaned
    QString userHome;   // $HOME

    static DataHome fromEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    QString agentsDir() const { return home + "/agents"; }
    // The agent's folder in the data home: its runs and memory live here, also for built-ins.
    QString agentHome(const QString& agent) const { return agentsDir() + "/" + agent; }
    QString runsDir(const QString& agent) const { return agentHome(agent) + "/runs"; }
    // The folder that makes `agent` an agent: the data home's when it holds persona.md, else
    // the engine root's. None when neither does.
    std::optional<QString> agentDir(const QString& agent) const;
    // `path` relative to the data home ("agents/<agent>/runs/<id>").
    QString relative(const QString& path) const;
};

// A folder name that can be an agent: no separators, not "." or "..", not hidden.
bool validAgentName(const QString& name);
// "yyyyMMdd-HHmmss", optionally followed by "-NN".
bool validRunId(const QString& id);

} // namespace engine
