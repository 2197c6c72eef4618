#pragma once
// The disk side of the agent store's refresh: reads the agent folders, their runs and the mode
// file into a StoreSnapshot, re-reading only what may have changed since its last read. Folder
// listings and agent files are checked by their stat signature, finished runs are read once
// and kept, and only runs still working (and folders not yet filled) are read again.
//
// A plain object with no signals, so the first read (the only long one) can run on a worker
// thread; one thread uses it at a time.
#include "base/agents/store_records.h"
#include "base/agents/store_snapshot.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Clock;
}

class AgentFolderReader {
public:
    using ProcessInfo = agentstore::ProcessInfo;
    // Whether a process lives, and which one it is; none when there is no process of ours with
    // that id. Called from the thread that reads.
    using Probe = std::function<std::optional<ProcessInfo>(qint64 pid)>;

    struct Deps {
        QString home; // the agents folder
        QString modeFile;
        foundation::Clock* clock = nullptr;
        Probe probe;
        qint64 staleWorkingMs = 3'600'000;
        qint64 racyWindowMs = 2000;
    };
    explicit AgentFolderReader(Deps deps);
    ~AgentFolderReader();

    // One read. Built-in agents come from `root`'s "agents" folder when there is a root. When
    // `stop` turns true the read ends early with `complete` false; what it had read stays
    // trustworthy for the next read.
    StoreSnapshot read(const std::optional<QString>& root, const std::atomic<bool>* stop = nullptr);

    // Drops the kept record of a run folder, so the next read reads it again.
    void forgetRun(const QString& runDir);

private:
    struct Cache;
    QList<Run> loadRuns(const QString& dir, const std::atomic<bool>* stop);
    std::optional<Run> readRun(const QString& id, const QString& dir);

    Deps deps_;
    std::unique_ptr<Cache> cache_;
};
