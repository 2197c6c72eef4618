#pragma once
// The small records the agent store publishes and its queries give, apart from the store itself,
// so rules that only read them do not take in the whole store.
#include "base/agents/run.h"
#include "platform/processes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

namespace agentstore {

// A run that ended in one refresh, under the agent whose runs list it.
struct Ended {
    QString agent; // the key of the store's `runs` the run is listed under
    Run run;
    bool operator==(const Ended&) const = default;
};

// A screenshot waiting to go with the next question to its agent.
struct PendingImage {
    QString agent;
    QByteArray png;
    bool operator==(const PendingImage&) const = default;
};

// One engine plug-in.
struct Plugin {
    QString name, title, description;
    QStringList skills;
    bool operator==(const Plugin&) const = default;
};
size_t qHash(const Plugin& p, size_t seed = 0);

// One finished run nobody has looked at yet; identified by the run folder's path.
struct Unread {
    QString agent;
    QString title;
    Run run;
    QString id() const { return run.dir; }
    bool operator==(const Unread&) const = default;
};

// What a mission has produced and cost.
struct Worth {
    qint64 reports = 0;
    qint64 read = 0;
    qint64 useful = 0;
    qint64 notUseful = 0;
    double cost = 0;
    qint64 tokens = 0;
    bool operator==(const Worth&) const = default;
};

// The active (not paused) missions, and how many of them are watches.
struct InFlight {
    qint64 up = 0;
    qint64 watching = 0;
    bool operator==(const InFlight&) const = default;
};

// One folder on the shelf of deleted missions.
struct Shelved {
    QString name;                  // the folder's name, also its identity
    QString title;                 // the mission's title, else the folder's name
    QString icon;                  // the mission's symbol, else "newspaper"
    QString kind;                  // the mission's kind, else "orbit"
    std::optional<QDateTime> date; // when it was shelved
    const QString& id() const { return name; }
    bool operator==(const Shelved&) const = default;
    friend size_t qHash(const Shelved& s, size_t seed = 0)
    {
        seed = qHashMulti(seed, s.name, s.title, s.icon, s.kind, s.date.has_value());
        return s.date ? qHash(*s.date, seed) : seed;
    }
};

// What the engine process probe tells of a process id.
using ProcessInfo = platform::Processes::Info;

} // namespace agentstore
