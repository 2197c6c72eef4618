/*
 * Keeps a table of applications keyed by pid behind a read-write lock: changes take it
 * exclusively, while queries share it. Queries hand back values rather than references into the
 * table, so a result stays usable after the lock is released and the table has changed.
 */
#include "platform/sim/sim_workspace.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace platform::sim {

SimWorkspace::SimWorkspace(const QList<RunningApp>& apps)
{
    // No lock is needed while the object is still being built. A pid listed twice keeps its later
    // entry.
    for (const RunningApp& a : apps)
        apps_.insert(a.pid, a);
}

void SimWorkspace::add(const RunningApp& app)
{
    QWriteLocker w(&lock_);
    apps_.insert(app.pid, app);
}

bool SimWorkspace::remove(qint64 pid)
{
    QWriteLocker w(&lock_);
    return apps_.remove(pid) > 0;
}

void SimWorkspace::clear()
{
    QWriteLocker w(&lock_);
    apps_.clear();
}

QList<RunningApp> SimWorkspace::runningApps() const
{
    QReadLocker r(&lock_);
    // QMap yields its values by ascending key, so the list is ordered by pid.
    return apps_.values();
}

QList<RunningApp> SimWorkspace::runningApps(const QString& bundleId) const
{
    QReadLocker r(&lock_);
    QList<RunningApp> out;
    for (const RunningApp& a : apps_)
        if (a.bundleId == bundleId)
            out << a;
    return out;
}

bool SimWorkspace::isRunning(const QString& bundleId) const
{
    QReadLocker r(&lock_);
    for (const RunningApp& a : apps_)
        if (a.bundleId == bundleId)
            return true;
    return false;
}

std::optional<RunningApp> SimWorkspace::app(qint64 pid) const
{
    QReadLocker r(&lock_);
    auto it = apps_.constFind(pid);
    if (it == apps_.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace platform::sim
