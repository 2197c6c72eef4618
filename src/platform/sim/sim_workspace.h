#pragma once
// A running-application table that tests and the simulated desktop fill by hand.
#include "platform/workspace.h"

#include <QMap>
#include <QReadWriteLock>

namespace platform::sim {

class SimWorkspace : public Workspace {
public:
    SimWorkspace() = default;
    explicit SimWorkspace(const QList<RunningApp>& apps);

    // Adds an application, replacing one with the same pid.
    void add(const RunningApp& app);
    // Removes the application with this pid; false when there was none.
    bool remove(qint64 pid);
    void clear();

    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    bool isRunning(const QString& bundleId) const override;
    std::optional<RunningApp> app(qint64 pid) const override;

private:
    mutable QReadWriteLock lock_;
    QMap<qint64, RunningApp> apps_; // by pid, the stable order
};

} // namespace platform::sim
