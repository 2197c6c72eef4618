// stop <agent> [<run id>]
// Ends the agent's working runs (or the one named): marks each "stopped", ends the process
// group of the process that carries it (a detached worker, a warm or live process, whose agent
// ends with it; SIGTERM, SIGKILL after 2 s) and writes the status "interrupted" once that
// process is gone, so nothing of the run is written after its final status. All of it happens
// before this command exits, so the app's refresh at exit shows the runs stopped.
#include "commands.h"

#include "../live_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace engine {

namespace {
void signalGroup(qint64 pid, int sig)
{
    // Carriers lead their own group; just after its start a worker may not yet.
    if (::kill(-pid_t(pid), sig) != 0)
        ::kill(pid_t(pid), sig);
}

bool waitGone(const QList<qint64>& pids, int ms)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool any = false;
        for (qint64 p : pids)
            any = any || groupAlive(p);
        if (!any)
            return true;
        if (t.elapsed() >= ms)
            return false;
        QThread::msleep(20);
    }
}

QString unreadable(const RunFolder& run)
{
    return QStringLiteral("the status of run %1 of %2 cannot be read; it was left as it is").arg(run.id(), run.agent());
}

// Ends the carriers and then writes the final statuses. `coordinators` are the processes
// of team batches whose lead has not started: they make no run once signalled. A run whose
// status cannot be read is left alone and named on standard error; false then.
bool stopRuns(const QList<RunFolder>& runs, const QList<qint64>& coordinators)
{
    bool whole = true;
    QList<RunFolder> targets;
    for (const RunFolder& run : runs) {
        if (run.readStatus()) {
            targets << run;
        } else {
            whole = false;
            std::fprintf(stderr, "zephle: %s\n", qPrintable(unreadable(run)));
        }
    }
    // Mark first, then look for the carrier: a worker records its carrier before it looks for
    // the marker, and starts no agent once it sees it. So either we find the carrier here, or
    // the worker finds the marker.
    QList<qint64> pids = coordinators;
    for (const RunFolder& run : std::as_const(targets)) {
        run.touch(QStringLiteral("stopped"));
        // Only the run's own carrier is signalled, never a process that reuses its pid.
        if (const auto pid = run.carrier())
            pids << *pid;
        else if (run.carrierAlive())
            pids << *run.pid(); // a run made before carriers were recorded
        // Its agent's group too: a carrier that dies before it ends the agent (killed below, or
        // signalled before its handler is in place) takes only the agent's leader with it. The
        // leader is checked by its start time here; while the group has members its id cannot
        // be given to another, so the group is still the agent's when killed below.
        if (const auto agent = run.carrier(RunFolder::agentCarrier()))
            pids << *agent;
    }
    for (qint64 pid : std::as_const(pids))
        signalGroup(pid, SIGTERM);
    if (!waitGone(pids, 2000)) {
        for (qint64 p : std::as_const(pids)) {
            if (groupAlive(p))
                signalGroup(p, SIGKILL);
        }
        waitGone(pids, 1000);
    }
    for (const RunFolder& run : std::as_const(targets)) {
        run.remove(QStringLiteral(".job.json"));
        const QString status = run.status();
        if (status == QLatin1String("working"))
            run.write(QStringLiteral("status"), QStringLiteral("interrupted"));
        else if (status != QLatin1String("interrupted"))
            run.remove(QStringLiteral("stopped")); // it finished on its own before the signal
        releaseRun(run);
    }
    return whole;
}
} // namespace

int stopCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("stop"), args, 1, {QStringLiteral("<agent>")}, {}, &failure, 1);
    if (!cl)
        return refuse(failure);
    const QString& name = cl->operands.at(0);
    const DataHome home = DataHome::fromEnvironment();
    if (!loadAgent(home, name))
        return refuse({1, "no agent named " + name});

    const QString runs = home.runsDir(name);
    if (cl->operands.size() > 1) {
        const QString& id = cl->operands.at(1);
        if (!validRunId(id) || !QDir(runs + "/" + id).exists())
            return refuse({1, "no run " + id + " of " + name});
        const RunFolder run(runs + "/" + id);
        const auto status = run.readStatus();
        if (!status)
            return refuse({1, unreadable(run)});
        if (*status != QLatin1String("working"))
            return refuse({1, "run " + id + " is not running"});
        stopRuns({run}, {});
        return 0;
    }
    // A team's coordinator may start its lead while the members are being stopped; a second
    // round ends that run too.
    const LiveRuns live(home, name);
    QStringList leftAlone;
    for (int round = 0; round < 2; ++round) {
        QList<RunFolder> targets;
        for (const RunFolder& run : live.workingRuns()) {
            if (!leftAlone.contains(run.id()))
                targets << run;
        }
        QList<qint64> coordinators;
        for (const RunFolder& first : live.pendingLeads()) {
            if (const auto pid = first.carrier(LiveRuns::leadCarrier()))
                coordinators << *pid;
        }
        if (targets.isEmpty() && coordinators.isEmpty())
            break;
        stopRuns(targets, coordinators);
        for (const RunFolder& run : std::as_const(targets)) {
            if (!run.readStatus())
                leftAlone << run.id();
        }
    }
    return leftAlone.isEmpty() ? 0 : 1;
}

} // namespace engine
