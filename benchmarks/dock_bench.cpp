// What following the agent store costs the open dock with 100 agents of 300 runs each. A
// publish that changed one agent must redraw that agent's tile alone ("repainted" counts the
// tiles that got a paint), and cost far less than building the column anew, which is what a
// dock that rebuilt on every publish would pay.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_dock_bench --benchmark_repetitions=5
// (ZEPHLE_BENCH_DIR picks the folder the home is generated in; the system temp folder else.)
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/foundation/clock.h"
#include "bench_support.h"
#include "gui/dock/agent_button.h"
#include "gui/dock/agent_grid.h"
#include "gui/dock/overlay_view.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kAgents = 100;
constexpr int kRuns = 300;

using benchsupport::put;

QByteArray runId(int i)
{
    return QStringLiteral("20260101-%1%2%3")
        .arg(i / 3600 % 24, 2, 10, QChar('0'))
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .toLatin1();
}

struct Home {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-dock-bench-XXXXXX"};
    QString agents = tmp.path() + "/agents";

    Home()
    {
        for (int a = 0; a < kAgents; ++a) {
            const QByteArray dir = QFile::encodeName(agents) + "/agent-" + QByteArray::number(a);
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# Agent\n\n> A benchmark agent\n");
            put(dir + "/agent.json", R"({"icon": "star"})");
            for (int r = 0; r < kRuns; ++r) {
                const QByteArray run = dir + "/runs/" + runId(r);
                ::mkdir(run.constData(), 0755);
                put(run + "/kind", "pull\n");
                put(run + "/status", "done\n");
                // One unseen run in every tenth agent, so unread counts are asked for real.
                if (!(a % 10 == 0 && r == kRuns - 1))
                    put(run + "/seen", "");
                put(run + "/input.md", "Pull\n");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the store's racy window
    }
    // agent-1 starts working, or its run ends and goes away again.
    QByteArray working() const { return QFile::encodeName(agents) + "/agent-1/runs/20260102-000000"; }
    void startWork() const
    {
        ::mkdir(working().constData(), 0755);
        put(working() + "/status", "working\n");
        put(working() + "/input.md", "Go\n");
    }
    void endWork() const { QDir(QFile::decodeName(working())).removeRecursively(); }
};

Home& home()
{
    static Home h;
    return h;
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Rig {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.bench"), settings.path() + "/d.json"};
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<Overlay> overlay;
    Rig()
    {
        store = std::make_unique<AgentStore>(
            benchsupport::quietStoreDeps(home().agents, home().tmp.path() + "/mode", clock, scheduler));
        overlay = std::make_unique<Overlay>(benchsupport::overlayDeps(defaults), false);
    }
    gui::DockSources sources()
    {
        gui::DockSources s;
        s.store = store.get();
        s.defaults = &defaults;
        s.scheduler = &scheduler;
        s.featureOn = [](Feature) { return true; };
        s.persona = [] { return QStringLiteral("Marlo"); };
        return s;
    }
};

// One publish in which agent-1 started (or stopped) working, handled by the open dock and
// painted: the store's refresh, the tiles' new values and the one repaint.
void BM_DockFollowsOneChangedAgent(benchmark::State& state)
{
    Home& h = home();
    Rig rig;
    gui::OverlayView view(*rig.overlay, rig.sources());
    view.show();
    QApplication::processEvents();
    PaintCounter counter;
    for (gui::AgentButton* b : view.grid()->buttons())
        b->installEventFilter(&counter);
    bool on = false;
    int repainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        on ? h.endWork() : h.startWork();
        on = !on;
        counter.paints = 0;
        state.ResumeTiming();
        rig.store->refresh();
        QApplication::processEvents();
        repainted = counter.paints;
    }
    if (on)
        h.endWork();
    state.counters["repainted"] = repainted;
    state.counters["tiles"] = double(view.grid()->buttons().size());
}

// The store's refresh alone over the same change, the floor of the above.
void BM_StoreRefreshOneChangedAgent(benchmark::State& state)
{
    Home& h = home();
    Rig rig;
    bool on = false;
    for (auto _ : state) {
        state.PauseTiming();
        on ? h.endWork() : h.startWork();
        on = !on;
        state.ResumeTiming();
        rig.store->refresh();
    }
    if (on)
        h.endWork();
}

// What a dock that rebuilt its column on every publish would pay: the whole view made and
// painted anew.
void BM_DockBuiltAnew(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        gui::OverlayView view(*rig.overlay, rig.sources());
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.grid()->buttons().size());
    }
}

BENCHMARK(BM_DockFollowsOneChangedAgent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRefreshOneChangedAgent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DockBuiltAnew)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchsupport::run(argc, argv); }
