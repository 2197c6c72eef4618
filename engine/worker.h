#pragma once
// The detached processes that carry runs. The app never starts them; the launching
// subcommands do, as "worker <run folder>" and "worker-lead <first member's run folder>".
#include <QString>

namespace engine {

// Runs the agent for one prepared run folder and writes its result files and final status.
int runWorker(const QString& runDir);

// Waits for a team batch's members to end, then makes the lead's run and carries it. The
// batch's first run folder holds the plan (.lead.json).
int runLead(const QString& firstRunDir);

} // namespace engine
