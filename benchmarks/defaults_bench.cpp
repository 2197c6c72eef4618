// The feature gate asks these on every key press; they must stay lookups.
#include "platform/defaults.h"
#include "platform/linux/proc_workspace.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the lookups made on a key press, plus one full process scan. Settings reads share one
// lazily built store and the running check shares one workspace, so setup falls outside the timed
// loops. The scan builds a workspace of its own and refreshes it directly.
struct Store {
    QTemporaryDir dir;
    // Must stay below dir, since members initialise in declaration order and the path comes from
    // dir.
    platform::Defaults defaults{QStringLiteral("bench"), dir.filePath(QStringLiteral("bench.json"))};
    Store()
    {
        // Writes key0 to key49; with the gate that makes 51 entries, so lookups run against a
        // filled store.
        for (int i = 0; i < 50; ++i)
            defaults.set(QStringLiteral("key%1").arg(i), i);
        defaults.set(QStringLiteral("features.mossbyGate"), true);
    }
};

Store& store()
{
    // Built once even when several benchmark threads arrive together, as initialising a local
    // static is thread-safe.
    static Store s;
    return s;
}

void objectPresent(benchmark::State& state)
{
    auto& d = store().defaults;
    const QString key = QStringLiteral("features.mossbyGate");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.object(key));
}
// Runs with 1, 2 and 4 threads, all reading the same store.
BENCHMARK(objectPresent)->ThreadRange(1, 4);

void objectAbsent(benchmark::State& state)
{
    auto& d = store().defaults;
    // Store never sets this key, so this times a miss.
    const QString key = QStringLiteral("features.neverSet");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.object(key));
}
BENCHMARK(objectAbsent);

void boolValue(benchmark::State& state)
{
    auto& d = store().defaults;
    const QString key = QStringLiteral("features.mossbyGate");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.boolValue(key));
}
BENCHMARK(boolValue);

platform::lnx::ProcWorkspace& workspace()
{
    static platform::lnx::ProcWorkspace w; // the real /proc, refreshed in the background
    return w;
}

void isRunning(benchmark::State& state)
{
    auto& w = workspace();
    const QString id = QStringLiteral("com.corvane.mossby");
    for (auto _ : state)
        benchmark::DoNotOptimize(w.isRunning(id));
}
BENCHMARK(isRunning)->ThreadRange(1, 4);

// What one background pass costs the worker thread.
void procScan(benchmark::State& state)
{
    platform::lnx::ProcWorkspace w(QStringLiteral("/proc"), 0);
    for (auto _ : state)
        w.refreshNow();
    // Read after the loop, so counting adds nothing to the measured time.
    state.counters["apps"] = double(w.runningApps().size());
}
BENCHMARK(procScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
