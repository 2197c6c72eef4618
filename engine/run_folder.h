#pragma once
// One run folder, agents/<agent>/runs/<id>/: one small file per attribute.
#include "data_home.h"

#include <QString>
#include <optional>

namespace engine {

class RunFolder {
public:
    explicit RunFolder(QString dir);

    const QString& dir() const { return dir_; }
    QString id() const;
    QString agent() const; // the folder two levels up
    QString file(const QString& name) const { return dir_ + "/" + name; }

    bool write(const QString& name, const QString& text, unsigned mode = 0600) const;
    bool touch(const QString& name) const;                  // an empty marker
    std::optional<QString> read(const QString& name) const; // trimmed
    bool has(const QString& name) const;
    bool remove(const QString& name) const;

    // "working" when the status file says so or is missing.
    QString status() const;
    // The same, but none when a status file is there and cannot be read as text (not UTF-8,
    // a folder, no access): such a run's state is unknown, not "working".
    std::optional<QString> readStatus() const;
    std::optional<qint64> pid() const;

    // The process that carries the run (a detached worker, a warm process, a team's
    // coordinator) is named by `file`: its pid and its start time, so a pid the system has
    // since given to another process is never taken for it. `pid` is what the app reads.
    bool setCarrier(qint64 pid, const QString& file = QStringLiteral(".carrier")) const;
    std::optional<qint64> carrier(const QString& file = QStringLiteral(".carrier")) const;
    // The carrier is alive. A run made before carriers were recorded counts when its pid runs
    // this program with the folder on its command line.
    bool carrierAlive(const QString& file = QStringLiteral(".carrier")) const;
    // The agent the carrier follows leads a process group of its own (so the carrier can end it
    // alone); `stop` ends that group too, since a carrier killed outright leaves the agent's
    // children running.
    static QString agentCarrier() { return QStringLiteral(".agent.carrier"); }

    // A new folder for `agent` whose id no agent has taken: the current local second, with
    // "-02" ... "-99" added when that second is taken, so the id's time is the run's real
    // start. Mode 0700. Chosen under the data home's run lock, so concurrent launches (other
    // agents, other processes) never share an id; the run is registered as live (LiveRuns).
    static std::optional<RunFolder> create(const DataHome& home, const QString& agent, QString* error);
    // The folder of run `id` under any agent, taking the first agent in name order (run ids
    // are unique across agents).
    static std::optional<RunFolder> find(const DataHome& home, const QString& id);

private:
    QString dir_;
};

// Whether `pid` is alive and runs this program with `runDir` among its arguments.
bool isWorkerOf(qint64 pid, const QString& runDir);
// The start time of process `pid` in clock ticks since boot (/proc/<pid>/stat), or none.
std::optional<qint64> processStartTime(qint64 pid);
bool processAlive(qint64 pid);
// Whether any process of the group led by `pgid` is alive. Zombies do not count: they are
// gone except for their parent's reaping, which may lag.
bool groupAlive(qint64 pgid);

} // namespace engine
