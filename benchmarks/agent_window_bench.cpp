// What keeping the agents window's sidebar current costs on a big data home: 100 missions with
// 300 runs each. Every store refresh that publishes redraws the window, so a rebuild must stay
// a small part of the store's 1.5 s refresh interval, and it must redraw only the rows that
// changed (the "touched" counter: row views rebuilt or repainted by the last refresh).
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_agent_window_bench
// (ZEPHLE_BENCH_DIR picks the folder the home is generated in; the system temp folder else.)
#include "base/agent_window/sidebar_model.h"
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "bench_support.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/sidebar_view.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kMissions = 100;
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

// A finished pull that was read, with its report when one is given.
void seenPull(const QByteArray& run, const QByteArray& result = {})
{
    ::mkdir(run.constData(), 0755);
    put(run + "/kind", "pull\n");
    put(run + "/status", "done\n");
    put(run + "/seen", "");
    put(run + "/input.md", "Pull\n");
    if (!result.isEmpty())
        put(run + "/result.md", result);
}

struct Home {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-window-bench-XXXXXX"};
    QString agents = tmp.path() + "/agents";
    int added = 0;

    Home()
    {
        for (int a = 0; a < kMissions; ++a) {
            const QByteArray dir = QFile::encodeName(agents) + "/mission-" + QByteArray::number(a);
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# Mission\n\n> A benchmark mission\n");
            put(dir + "/agent.json", R"({"icon": "star"})");
            put(dir + "/mission.json", R"({"title": "Mission )" + QByteArray::number(a) +
                                           R"(", "brief": "Read", "sources": {"reddit": ["a"], "web": []},
                                           "satellites": [{"name": "scout", "sources": {"reddit": [], "web": []}}],
                                           "schedule": {"dailyAt": "07:30", "weekdays": [2, 3, 4, 5, 6]}})");
            for (int r = 0; r < kRuns; ++r)
                seenPull(dir + "/runs/" + runId(r));
        }
        const QByteArray chat = QFile::encodeName(agents) + "/chat";
        QDir().mkpath(QFile::decodeName(chat + "/runs"));
        put(chat + "/persona.md", "# Chat\n");
        for (int r = 0; r < 50; ++r) {
            const QByteArray run = chat + "/runs/" + runId(r);
            ::mkdir(run.constData(), 0755);
            put(run + "/kind", r % 5 == 0 ? "brief\n" : "chat\n");
            put(run + "/status", "done\n");
            put(run + "/input.md", "Hello\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the store's racy window
    }

    // One more finished, unseen pull in one mission: its row gains the unread mark.
    QString addRun()
    {
        const QByteArray run = QFile::encodeName(agents) + "/mission-7/runs/" + runId(kRuns + 1 + added++);
        ::mkdir(run.constData(), 0755);
        put(run + "/kind", "pull\n");
        put(run + "/status", "done\n");
        put(run + "/input.md", "Pull\n");
        return QFile::decodeName(run);
    }
};

Home& home()
{
    static Home h;
    return h;
}

HubWindow::Env windowEnv()
{
    HubWindow::Env e;
    e.missionsOn = [] { return true; };
    e.persona = [] { return QStringLiteral("Marlo"); };
    e.look = [] { return qint64(0); };
    e.chatArchived = [](const Conversation&) { return false; };
    e.appActive = [] { return false; };
    return e;
}

struct Rig {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.bench"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    std::unique_ptr<AgentStore> store;
    Rig()
    {
        store = std::make_unique<AgentStore>(
            benchsupport::quietStoreDeps(home().agents, home().tmp.path() + "/mode", clock, scheduler));
    }
    HubWindow::Env env() { return windowEnv(); }
};

// The rows' inputs gathered from the store and the rows built: the model's whole cost.
void BM_SidebarGatherAndBuild(benchmark::State& state)
{
    Rig rig;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const SidebarInput in = SidebarModel::gather(*rig.store, rig.state, now, "Marlo", 0, true, {});
        benchmark::DoNotOptimize(SidebarModel::build(in).size());
    }
    state.counters["runs"] = double(kMissions * kRuns);
}

// The window redrawn after a refresh in which nothing changed.
void BM_WindowRefreshUnchanged(benchmark::State& state)
{
    Rig rig;
    HubWindow window(*rig.store, rig.state, rig.env());
    for (auto _ : state)
        window.refresh();
    state.counters["touched"] = window.sidebar()->lastTouched();
    state.counters["rows"] = double(window.sidebar()->rows().size());
}

// A store refresh that sees one new run in one mission, and the window's redraw after it.
void BM_WindowRefreshOneRunChanged(benchmark::State& state)
{
    Home& h = home();
    Rig rig;
    HubWindow window(*rig.store, rig.state, rig.env());
    QString previous;
    int touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!previous.isEmpty()) {
            QDir(previous).removeRecursively();
            rig.store->refresh();
            window.refresh();
        }
        previous = h.addRun();
        rig.store->refresh();
        state.ResumeTiming();
        window.refresh();
        touched = window.sidebar()->lastTouched();
    }
    QDir(previous).removeRecursively();
    state.counters["touched"] = touched;
}

// More missions than the window keeps frames of: turning through them in turn, each is a first visit.
constexpr int kFirstVisits = 6;

// Missions whose runs are reports with text to lay out: two of 40 and one of 300 to turn
// between, and kFirstVisits of 40 and of 300 to visit first.
struct SwitchHome {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-switch-bench-XXXXXX"};
    QString agents = tmp.path() + "/agents";
    SwitchHome()
    {
        QByteArray result = "## Today\n\n";
        for (int p = 0; p < 6; ++p)
            result += "- A finding with **some** words about what was read, and a [link](https://example.org/"
                      + QByteArray::number(p) + ") to it, long enough to wrap once or twice in the column.\n";
        QList<std::pair<QByteArray, int>> missions{{"a", 40}, {"b", 40}, {"big", 300}};
        for (int n = 0; n < kFirstVisits; ++n)
            for (int runs : {40, 300})
                missions.append({"first" + QByteArray::number(runs) + "-" + QByteArray::number(n), runs});
        for (const auto& [name, runs] : missions) {
            const QByteArray dir = QFile::encodeName(agents) + "/mission-" + name;
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# Mission\n\n> A benchmark mission\n");
            put(dir + "/mission.json",
                R"({"title": "Mission )" + QByteArray(name) + R"(", "brief": "Read", "sources": {"web": []}})");
            for (int r = 0; r < runs; ++r)
                seenPull(dir + "/runs/" + runId(r), result);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the store's racy window
    }
};

// The window of the switch benchmarks, on the switch home.
struct SwitchRig {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.bench"), settings.path() + "/d.json"};
    HubState hub{HubState::Deps{&defaults}};
    AgentStore store;
    HubWindow window;
    benchsupport::WorkSeen work;
    explicit SwitchRig(const SwitchHome& home)
        : store(benchsupport::quietStoreDeps(home.agents, home.tmp.path() + "/mode", clock, scheduler)),
          window(store, hub, windowEnv())
    {
        window.resize(1100, 760);
        window.show();
        // Exposed, so that a repaint paints.
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->installEventFilter(&work);
    }
    ~SwitchRig() { QCoreApplication::instance()->removeEventFilter(&work); }

    // The choice and what it leaves to the event loop, a pass at a time until a pass finds no
    // work left; gives the longest hold of the GUI thread, in milliseconds. The first pass is the
    // choice itself, laid out and painted, as the click that makes it would be.
    double turnTo(const QString& name)
    {
        QElapsedTimer t;
        t.start();
        window.choose(HubState::Selection::mission(name));
        window.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        double longest = t.nsecsElapsed() / 1e6;
        for (bool settled = false; !settled && t.elapsed() < 20000;) {
            const int before = work.seen;
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            longest = std::max(longest, pass.nsecsElapsed() / 1e6);
            settled = work.seen == before;
        }
        return longest;
    }
};

SwitchHome& switchHome()
{
    static SwitchHome home;
    return home;
}

// Turning the window from one mission to another and back: the GUI thread's longest hold, from
// the choice to the laid-out, painted window and the passes after it, per switch.
void BM_MissionSwitch(benchmark::State& state)
{
    SwitchRig rig(switchHome());
    const QString other = state.range(0) == 300 ? QStringLiteral("mission-big") : QStringLiteral("mission-b");
    rig.turnTo(QStringLiteral("mission-a"));
    bool toOther = true;
    for (auto _ : state) {
        state.SetIterationTime(rig.turnTo(toOther ? other : QStringLiteral("mission-a")) / 1000);
        toOther = !toOther;
    }
}

// Turning to a mission the window has not shown lately: its frame and report cards are made.
void BM_MissionFirstVisit(benchmark::State& state)
{
    SwitchRig rig(switchHome());
    const QString size = QString::number(state.range(0));
    rig.turnTo(QStringLiteral("mission-a"));
    int next = 0;
    for (auto _ : state)
        state.SetIterationTime(rig.turnTo(QStringLiteral("mission-first%1-%2").arg(size).arg(next++ % kFirstVisits))
                               / 1000);
}

BENCHMARK(BM_SidebarGatherAndBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRefreshUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRefreshOneRunChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionSwitch)->Arg(40)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionFirstVisit)->Arg(40)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchsupport::run(argc, argv); }
