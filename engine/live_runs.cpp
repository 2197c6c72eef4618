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
        if (run.status() == QLatin1String("working") && QFileInfo(run.dir()).isDir())
            out << run;
    }
    return out;
}

QList<RunFolder> LiveRuns::pendingLeads() const
{
    QList<RunFolder> out;
    for (const QString& e : entries()) {
        if (e.endsWith(QLatin1String(".lead")) && validRunId(e.chopped(5)))
            out << RunFolder(agentDir_ + "/runs/" + e.chopped(5));
    }
    return out;
}

void releaseRun(const RunFolder& run) { LiveRuns(run).remove(run.id()); }

} // namespace engine
