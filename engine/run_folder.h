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
    QString agent() const;   // the folder two levels up
    QString file(const QString& name) const { return dir_ + "/" + name; }

    bool write(const QString& name, const QString& text, unsigned mode = 0644) const;
    bool touch(const QString& name) const;   // an empty marker
    std::optional<QString> read(const QString& name) const;   // trimmed
    bool has(const QString& name) const;
    bool remove(const QString& name) const;

    // "working" when the status file says so or is missing.
    QString status() const;
    std::optional<qint64> pid() const;
    // The process named by `pid` is alive and is this run's worker (its command line names
    // this folder), so a reused pid is never mistaken for the run's process.
    bool workerAlive() const;

    // A new folder for `agent` whose id no agent has taken: the current local second, or the
    // next free one. Mode 0700. Chosen under the data home's run lock, so concurrent launches
    // (other agents, other processes) never share an id.
    static std::optional<RunFolder> create(const DataHome& home, const QString& agent, QString* error);
    // The folder of run `id` under any agent, taking the first agent in name order (run ids
    // are unique across agents).
    static std::optional<RunFolder> find(const DataHome& home, const QString& id);

private:
    QString dir_;
};

// Whether `pid` is alive and runs this program with `runDir` among its arguments.
bool isWorkerOf(qint64 pid, const QString& runDir);
bool processAlive(qint64 pid);
// Whether any process of the group led by `pgid` is alive. Zombies do not count: they are
// gone except for their parent's reaping, which may lag.
bool groupAlive(qint64 pgid);

} // namespace engine
