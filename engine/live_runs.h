#pragma once
// The runs of one agent that are under way: agents/<agent>/.live/ holds one empty entry per
// run, named by its id, from the moment its folder is made until its final status is
// written. Checking "already running" and finding what `stop` must end then cost as much as
// the runs in flight, however long the agent's history. A team batch whose lead has not
// started yet has the entry "<first run id>.lead" while its coordinator waits.
#include "data_home.h"

#include "run_folder.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

class LiveRuns {
public:
    LiveRuns(const DataHome& home, const QString& agent);
    explicit LiveRuns(const RunFolder& run); // the agent the run belongs to

    // Whether this agent's runs are registered at all. A home whose runs all predate the
    // registry has none, and its runs must be looked through one by one.
    bool known() const;
    bool add(const QString& entry) const;
    void remove(const QString& entry) const;
    QStringList entries() const;

    // The agent's runs whose status is "working": those the registry names, or, when it is
    // not known, every run folder's. A registered run whose carrier is gone is settled on the
    // way (settleOrphaned) and not given.
    QList<RunFolder> workingRuns() const;
    // The first run folders of the batches whose lead has not started yet.
    QList<RunFolder> pendingLeads() const;

    static QString leadEntry(const QString& firstRunId) { return firstRunId + QStringLiteral(".lead"); }
    // The file of a batch's first run folder that names its coordinator (RunFolder::carrier).
    static QString leadCarrier() { return QStringLiteral(".lead.carrier"); }

private:
    QString agentDir_;
    QString dir_;
};

// The run is over: its entry goes. Called once its final status is on disk.
void releaseRun(const RunFolder& run);

// A run still "working" whose recorded carrier has died (killed, crashed) has nobody left to
// write its end: it gets it now, as the app's store already reads it, failed ("error", with a
// line in stderr.txt and meta.json), or "interrupted" when `stop` had marked it. True when it
// was settled.
bool settleOrphaned(const RunFolder& run);

} // namespace engine
