#pragma once
// What one read of the agent folders found, before it is published: the store turns it into
// its published state on the GUI thread.
#include "base/agents/agent.h"
#include "base/agents/run.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct StoreSnapshot {
    // The agents neither hidden nor archived, by name; the missions switch is the store's to apply.
    QList<Agent> listed;
    // The agents with a mission and the archived marker, by name.
    QList<Agent> archived;
    // The hidden agents' names; their runs are in `runs` all the same.
    QSet<QString> hidden;
    // Every agent's runs, newest first, under the agent's name.
    QMap<QString, QList<Run>> runs;
    std::optional<QString> mode;
    // Lines for the log, written by whoever publishes (the read may run on a worker).
    QStringList logs;
    // False when the read was asked to stop before it had looked at everything.
    bool complete = true;
    // Where a change can alter the next read: the folders (the agents folders, each agent's
    // runs folder) and the files (each agent's own, each file read of a run not finished or not
    // yet filled, the mode file). A working run's events stream into its folder all the time
    // and change nothing read here, so only its files are watched.
    QStringList folders;
    QStringList files;
    // False while a run is working: its process can end without a word on the disk, so only
    // reading again tells.
    bool settled = true;
};
