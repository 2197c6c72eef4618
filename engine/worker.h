#pragma once
// The detached processes that carry runs. The app never starts them; the launching
// subcommands do, as "worker <run folder>" and "worker-lead <first member's run folder>".
#include <QString>

class QProcess;

namespace engine {

struct Job;

// Runs the agent for one prepared run folder and writes its result files and final status.
int runWorker(const QString& runDir);

// The agent of a run whose request is not known yet: started at once in `agent`, in the
// job's working folder, waiting for its message on standard input. False when claude cannot
// be found or started.
bool startAgent(const Job& job, QProcess& agent);
// Carries a prepared run (its folder complete, input.md written) with that agent: writes the
// request to it, follows it to its end and writes the result files and the final status.
// SIGTERM, SIGINT and SIGHUP from now on end the run as "interrupted".
int carryRun(const QString& runDir, QProcess& agent);

// Waits for a team batch's members to end, then makes the lead's run and carries it. The
// batch's first run folder holds the plan (.lead.json).
int runLead(const QString& firstRunDir);

} // namespace engine
