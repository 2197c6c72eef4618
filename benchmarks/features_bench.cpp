// What one feature-gate question costs: the snippet expander asks it on every key press.
// Run: build/benchmarks/bench_features_bench
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"
#include "platform/linux/proc_workspace.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    platform::Defaults defaults{"bench", dir.path() + "/d.json"};
    platform::lnx::ProcWorkspace workspace; // the real table over /proc
    Policy policy;
    Fixture()
    {
        policy.disabled = {"chat"};
        for (int i = 0; i < 85; ++i) // about as many keys as the app keeps
            defaults.set(QStringLiteral("some.setting.%1").arg(i), qint64(i));
        defaults.set("feature.lenses", true);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FeaturesOn(benchmark::State& state, Flavor edition, Feature f)
{
    Fixture& fx = fixture();
    Features gate({edition, &fx.policy, &fx.defaults, &fx.workspace});
    for (auto _ : state)
        benchmark::DoNotOptimize(gate.isOn(f));
}

} // namespace

// lenses in the full edition: the stored switch plus the running-edition check.
BENCHMARK_CAPTURE(BM_FeaturesOn, hobbet_lenses, Flavor(Flavor::hobbet), Feature::lenses);
// A default-on feature with no stored switch.
BENCHMARK_CAPTURE(BM_FeaturesOn, hobbet_voice, Flavor(Flavor::hobbet), Feature::voice);
// Refused early by the edition.
BENCHMARK_CAPTURE(BM_FeaturesOn, lumora_capture, Flavor(Flavor::lumora), Feature::capture);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
