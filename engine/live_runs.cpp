/*
 * Keeps a folder of empty files naming one agent's runs under way, and writes the end of runs
 * whose carrying process has died. workingRuns() takes its ids from that folder, or from the run
 * folders themselves when it does not exist, and passes each candidate through settleOrphaned().
 * Asking for the working runs can therefore change files on disk.
 */
#include "live_runs.h"

#include "files.h"
#include "run_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace engine {

LiveRuns::LiveRuns(const DataHome& home, const QString& agent)
    : agentDir_(home.agentHome(agent)), dir_(agentDir_ + "/.live")
{
}

// agents/<agent>/runs/<id> → agents/<agent>
LiveRuns::LiveRuns(const RunFolder& run)
    : agentDir_(QFileInfo(QFileInfo(run.dir()).path()).path()), dir_(agentDir_ + "/.live")
{
}

bool LiveRuns::known() const { return QFileInfo(dir_).isDir(); }

bool LiveRuns::add(const QString& entry) const
{
    return QDir().mkpath(dir_) && writeAtomic(dir_ + "/" + entry, QByteArray(), 0600);
}

void LiveRuns::remove(const QString& entry) const { QFile::remove(dir_ + "/" + entry); }

QStringList LiveRuns::entries() const
{
    QStringList out;
    for (const QString& name : QDir(dir_).entryList(QDir::Files, QDir::Name)) {
        if (!name.contains(QLatin1String(".tmp-"))) // a write caught half way
            out << name;
    }
    return out;
}

QList<RunFolder> LiveRuns::workingRuns() const
{
    const QString runs = agentDir_ + "/runs";
    QStringList ids;
    if (known()) {
        for (const QString& e : entries())
            if (validRunId(e))
                ids << e;
    } else {
        ids = QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QList<RunFolder> out;
    for (const QString& id : std::as_const(ids)) {
        const RunFolder run(runs + "/" + id);
        // The order matters: settleOrphaned() may write, so it comes last and sees only an
        // existing folder whose status is "working".
        if (run.status() == QLatin1String("working") && QFileInfo(run.dir()).isDir() && !settleOrphaned(run))
            out << run;
    }
    return out;
}

QList<RunFolder> LiveRuns::pendingLeads() const
{
    QList<RunFolder> out;
    for (const QString& e : entries()) {
        // ".lead" has five characters, so chopping five gives back the id of the batch's first
        // run.
        if (e.endsWith(QLatin1String(".lead")) && validRunId(e.chopped(5)))
            out << RunFolder(agentDir_ + "/runs/" + e.chopped(5));
    }
    return out;
}

// Removing the entry before the final status is written would hide a run still marked "working"
// from workingRuns() if the process died in between.
void releaseRun(const RunFolder& run) { LiveRuns(run).remove(run.id()); }

bool settleOrphaned(const RunFolder& run)
{
    // Only a run whose carrier was recorded: one without is still being launched.
    if (!run.has(QStringLiteral(".carrier")) || run.carrierAlive())
        return false;
    // A carrier that is gone writes nothing more, so the status read now is its last word; one
    // that cannot be read is left as it is.
    if (run.readStatus() != QLatin1String("working"))
        return false;
    run.remove(QStringLiteral(".job.json"));
    if (run.has(QStringLiteral("stopped"))) {
        run.write(QStringLiteral("status"), QStringLiteral("interrupted"));
    } else {
        const QString note = QStringLiteral("zephle: the process carrying the run ended before the run did");
        // What the run had already reported is kept, with the note after it.
        const QString earlier = readText(run.file(QStringLiteral("stderr.txt"))).value_or(QString());
        run.write(QStringLiteral("stderr.txt"), earlier + note + '\n');
        // A meta.json written before the carrier died is left as it is.
        if (!run.has(QStringLiteral("meta.json"))) {
            writeAtomic(run.file(QStringLiteral("meta.json")),
                        R"({"is_error":true,"result":"The run ended unexpectedly.","exit_code":-1})"
                        "\n");
        }
        run.write(QStringLiteral("error_kind"), QStringLiteral("carrier_gone"));
        // Written last, so whoever reads "error" finds the explanation already in place.
        run.write(QStringLiteral("status"), QStringLiteral("error"));
    }
    releaseRun(run);
    return true;
}

} // namespace engine
