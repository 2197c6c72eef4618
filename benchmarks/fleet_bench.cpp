// What keeping the fleet chart current costs on the GUI thread: 200 missions of two team agents
// with 50 pulls each, every third made by a team agent. The pane builds its nodes on every
// publish of the store; a publish that moves one run must not build the other missions again.
// Prints medians of 5 repetitions.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_fleet_bench
// (ZEPHLE_BENCH_DIR picks the folder the home is generated in; the system temp folder else.)
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/fleet/fleet_model.h"
#include "base/fleet/fleet_node_cache.h"
#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "bench_support.h"
#include "gui/fleet/fleet_org.h"
#include "gui/fleet/fleet_pane.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kFleetMissions = 200;
constexpr int kFleetRuns = 50;

using benchsupport::put;

QByteArray fleetRunId(int i)
{
    return "202601" + QByteArray::number(10 + i / 24) + "-" + QByteArray::number(10 + i % 24) + "0000";
}

struct FleetHome {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-fleet-bench-XXXXXX"};
    QString agents = tmp.path() + "/agents";
    QByteArray changing; // the status file of one run in one mission

    FleetHome()
    {
        for (int a = 0; a < kFleetMissions; ++a) {
            const QByteArray dir = QFile::encodeName(agents) + "/mission-" + QByteArray::number(a);
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# Mission\n\n> A benchmark mission\n");
            put(dir + "/mission.json", R"({"title": "Mission )" + QByteArray::number(a) + R"(", "brief": "Read",
                "sources": {"reddit": ["a"], "web": ["https://example.com/x"]},
                "satellites": [{"name": "scout", "sources": {"reddit": ["b"], "web": []}},
                               {"name": "critic", "sources": {"reddit": [], "web": ["a b"]}}],
                "schedule": {"dailyAt": "07:30", "weekdays": [2, 3, 4, 5, 6]}})");
            for (int r = 0; r < kFleetRuns; ++r) {
                const QByteArray run = dir + "/runs/" + fleetRunId(r);
                ::mkdir(run.constData(), 0755);
                put(run + "/kind", "pull\n");
                put(run + "/status", "done\n");
                put(run + "/seen", "");
                if (r % 3 == 1)
                    put(run + "/satellite", r % 2 ? "scout\n" : "critic\n");
                put(run + "/input.md", "Pull\n");
            }
        }
        changing = QFile::encodeName(agents) + "/mission-7/runs/" + fleetRunId(kFleetRuns - 1) + "/status";
        std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the store's racy window
    }
};

FleetHome& fleetHome()
{
    static FleetHome h;
    return h;
}

// The pane's chart names the channels the feature gate lets on. No app wiring is installed
// here, so the bench gives the pane a gate of its own, over a scratch settings file.
void installGate()
{
    static QTemporaryDir dir;
    static platform::Defaults defaults(QStringLiteral("com.example.fleetbench.gate"), dir.path() + "/d.json");
    static const Policy policy;
    wired::maker<Features*>() = [] { return new Features({Flavor(Flavor::hobbet), &policy, &defaults, nullptr}); };
}

struct FleetRig {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    std::unique_ptr<AgentStore> store;
    FleetRig()
    {
        store = std::make_unique<AgentStore>(
            benchsupport::quietStoreDeps(fleetHome().agents, fleetHome().tmp.path() + "/mode", clock, scheduler));
    }
};

// Every node built from nothing: each pull's "satellite" file read, as a first draw does.
void BM_FleetNodesAfresh(benchmark::State& state)
{
    FleetRig rig;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state)
        benchmark::DoNotOptimize(FleetModel::nodes(*rig.store, now).size());
    state.counters["missions"] = kFleetMissions;
}

// The pane's redraw after a publish in which no run moved.
void BM_FleetNodesKeptUnchanged(benchmark::State& state)
{
    FleetRig rig;
    FleetNodeCache cache;
    const QDateTime now = QDateTime::currentDateTime();
    cache.nodes(*rig.store, now);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.nodes(*rig.store, now).size());
    state.counters["rebuilt"] = cache.rebuilt();
}

// The pane's redraw after a refresh that saw one run of one mission change its status.
void BM_FleetNodesKeptOneRunChanged(benchmark::State& state)
{
    FleetHome& h = fleetHome();
    FleetRig rig;
    FleetNodeCache cache;
    const QDateTime now = QDateTime::currentDateTime();
    cache.nodes(*rig.store, now);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        put(h.changing, flip ? "error\n" : "done\n");
        // A finished run is read once; the app drops its record when it writes into it.
        rig.store->forgetRun(QFileInfo(QFile::decodeName(h.changing)).absolutePath());
        rig.store->refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.nodes(*rig.store, now).size());
    }
    state.counters["rebuilt"] = cache.rebuilt();
}

// The whole pane drawn again in each layout after that refresh: the nodes and the layout's
// update of what moved (the paint itself comes later, for what is in view).
void BM_FleetPaneOneRunChanged(benchmark::State& state)
{
    FleetHome& h = fleetHome();
    FleetRig rig;
    QTemporaryDir settings;
    platform::Defaults defaults(QStringLiteral("com.example.fleetbench"), settings.path() + "/d.json");
    const FleetLayout layout = FleetPane::offered().at(int(state.range(0)));
    defaults.set(FleetLayouts::settingKey, FleetLayouts::raw(layout));
    HubState hub(HubState::Deps{&defaults});
    FleetPane pane(*rig.store, hub,
                   FleetPane::Env{.defaults = &defaults, .now = [] { return QDateTime::currentDateTime(); }});
    pane.resize(700, 900);
    pane.show();
    QCoreApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        put(h.changing, flip ? "error\n" : "done\n");
        rig.store->forgetRun(QFileInfo(QFile::decodeName(h.changing)).absolutePath());
        rig.store->refresh();
        state.ResumeTiming();
        pane.refresh();
    }
    state.SetLabel(FleetLayouts::raw(layout).toStdString());
    state.counters["rebuilt"] = pane.nodes().rebuilt();
}

// One frame of the org chart of the 200 missions (600 boxes) while it is panned across, or
// zoomed in and out a step, at 100%: the scroll or zoom and the paint of what shows; and one
// frame fitted, with every box in view.
void BM_FleetOrgFrame(benchmark::State& state)
{
    FleetRig rig;
    QTemporaryDir settings;
    platform::Defaults defaults(QStringLiteral("com.example.fleetbench"), settings.path() + "/d.json");
    defaults.set(Zoomable::orgKey, 1.0);
    HubState hub(HubState::Deps{&defaults});
    FleetOrg org(*rig.store, hub, defaults);
    org.resize(1200, 800);
    org.show();
    org.draw(FleetModel::nodes(*rig.store), QStringLiteral("Marlo \u00B7 chief of staff"), QStringLiteral("Mac"),
             std::nullopt, QDateTime::currentDateTime());
    QCoreApplication::processEvents();
    const bool zooming = state.range(0) == 1, fitted = state.range(0) == 2;
    if (fitted)
        defaults.set(Zoomable::orgKey, 0.0);
    QScrollBar* bar = org.zoom()->horizontalScrollBar();
    int step = 0;
    for (auto _ : state) {
        if (fitted)
            org.zoom()->widget()->update();
        else if (zooming)
            (++step % 2 ? org.zoom()->zoomInButton() : org.zoom()->zoomOutButton())->click();
        else
            bar->setValue((bar->value() + 240) % std::max(1, bar->maximum()));
        benchmark::DoNotOptimize(org.zoom()->viewport()->grab().size());
    }
    state.SetLabel(fitted ? "fitted, every box in view" : zooming ? "zoom" : "pan");
    state.counters["boxes"] = double(org.targets().size());
}

BENCHMARK(BM_FleetNodesAfresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetNodesKeptUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetNodesKeptOneRunChanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetOrgFrame)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FleetPaneOneRunChanged)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    installGate();
    return benchsupport::run(argc, argv);
}
