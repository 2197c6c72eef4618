#pragma once
// A developer benchmark of the enhance agent: how long one fixed sample request takes from
// launch to finished run, six times each in three ways: a plain cold "run" launch
// ("before"), the warm agent's cold fallback ("cold"), and a ready warm process ("warm").
// Each time and a summary per way are printed. Started by the "--time-agents" launch mode.
#include <QString>
#include <functional>

class AgentStore;
class WarmAgent;
namespace foundation {
class Clock;
}

namespace AgentTiming {

// The sample request: input.md and input.png of this run folder of the data home.
inline const QString sampleRun = QStringLiteral("agents/enhance/runs/20261003-081822");

struct Deps {
    std::function<void(const QString&)> print;   // one line on standard output
    std::function<QString(const QString&)> find; // a data-home entry (Zephle::read)
    AgentStore* store = nullptr;                 // AgentStore::shared()
    WarmAgent* warm = nullptr;                   // WarmAgent::enhance()
    foundation::Clock* clock = nullptr;          // the wall clock
    int trials = 6;
    // The waits the benchmark bounds, so it ends even when an engine never answers.
    qint64 readyLimitMs = 60'000;  // a warm process getting ready
    qint64 trialLimitMs = 310'000; // one trial's run (the watch gives up at 300 s)
};

// Runs the benchmark on the GUI thread, driving its event loop in short slices. Returns the
// exit status: 0 when every trial's run was started and finished, 1 otherwise (no sample,
// an engine that never got ready, a run that failed or was given up on).
int timeAgents(Deps deps);
int timeAgents(const std::function<void(const QString&)>& print);

} // namespace AgentTiming
