// stop <agent> [<run id>]
// Ends the agent's working runs (or the one named): marks each "stopped", ends its worker's
// process group (SIGTERM, SIGKILL after 2 s) and writes the status "interrupted", all before
// this command exits, so the app's refresh at exit shows the runs stopped.
#include "commands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace engine {

namespace {
void signalGroup(qint64 pid, int sig)
{
    // The worker leads its own group; just after its start it may not yet.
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

    QList<RunFolder> targets;
    const QString runs = home.runsDir(name);
    if (cl->operands.size() > 1) {
        const QString& id = cl->operands.at(1);
        if (!validRunId(id) || !QDir(runs + "/" + id).exists())
            return refuse({1, "no run " + id + " of " + name});
        const RunFolder run(runs + "/" + id);
        if (run.status() != QLatin1String("working"))
            return refuse({1, "run " + id + " is not running"});
        targets << run;
    } else {
        for (const QString& id : QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const RunFolder run(runs + "/" + id);
            if (run.status() == QLatin1String("working"))
                targets << run;
        }
    }

    // Mark first: a worker that sees the marker leaves the final status to us.
    QList<qint64> pids;
    for (const RunFolder& run : targets) {
        run.touch(QStringLiteral("stopped"));
        // Only a pid that is still this run's worker is signalled, never a reused one.
        if (run.workerAlive()) {
            const qint64 pid = *run.pid();
            signalGroup(pid, SIGTERM);
            pids << pid;
        }
    }
    if (!waitGone(pids, 2000)) {
        for (qint64 p : pids) {
            if (groupAlive(p))
                signalGroup(p, SIGKILL);
        }
        waitGone(pids, 1000);
    }
    for (const RunFolder& run : targets) {
        run.remove(QStringLiteral(".job.json"));
        if (run.status() == QLatin1String("working"))
            run.write(QStringLiteral("status"), QStringLiteral("interrupted"));
        else
            run.remove(QStringLiteral("stopped"));   // it finished on its own before the signal
    }
    return 0;
}

} // namespace engine
