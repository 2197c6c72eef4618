// What keeping the agents window's sidebar current costs on a big data home: 100 missions with
// 300 runs each. Every store refresh that publishes redraws the window, so a rebuild must stay
// a small part of the store's 1.5 s refresh interval, and it must redraw only the rows that
// changed (the "touched" counter: row views rebuilt or repainted by the last refresh).
// The "App" rows time the app as it runs: the window, the open dock with its unread pill and
// the floating icon all follow one store over 300 missions of 40 unread reports each, and a
// report that lands or a first visit to a mission is timed as the GUI thread's longest hold.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_agent_window_bench
// (ZEPHLE_BENCH_DIR picks the folder the home is generated in; the system temp folder else.)
#include "base/agent_window/reading_route.h"
#include "base/agent_window/sidebar_model.h"
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/foundation/clock.h"
#include "base/foundation/offload.h"
#include "bench_support.h"
#include "gui/agent_window/hub_window.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/dock/floating_icon_view.h"
#include "gui/dock/overlay_view.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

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

// A finished pull, read or not, with its report when one is given; input.md last, as the
// engine writes it.
void finishedPull(const QByteArray& run, bool seen, const QByteArray& result = {})
{
    ::mkdir(run.constData(), 0755);
    put(run + "/kind", "pull\n");
    put(run + "/status", "done\n");
    if (seen)
        put(run + "/seen", "");
    if (!result.isEmpty())
        put(run + "/result.md", result);
    put(run + "/input.md", "Pull\n");
}

void seenPull(const QByteArray& run, const QByteArray& result = {}) { finishedPull(run, true, result); }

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
        finishedPull(run, false);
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
    // choice itself, laid out and painted, as the click that makes it would be. `whole` gets the
    // time from the choice to the window painted with nothing left to do.
    double turnTo(const QString& name, double* whole = nullptr)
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
        if (whole)
            *whole = t.nsecsElapsed() / 1e6;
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

// The same first visits timed to the painted window: from the choice until the window is
// painted and the event loop has nothing left to do, every pass counted.
void BM_MissionFirstVisitPainted(benchmark::State& state)
{
    SwitchRig rig(switchHome());
    const QString size = QString::number(state.range(0));
    rig.turnTo(QStringLiteral("mission-a"));
    int next = 0;
    for (auto _ : state) {
        double whole = 0;
        rig.turnTo(QStringLiteral("mission-first%1-%2").arg(size).arg(next++ % kFirstVisits), &whole);
        state.SetIterationTime(whole / 1000);
    }
}

// A home as a busy user has it: 300 missions of 40 finished reports, none read yet, and one
// more by each mission's team member.
constexpr int kAppMissions = 300;
constexpr int kAppRuns = 40;

struct AppHome {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-app-bench-XXXXXX"};
    QString agents = tmp.path() + "/agents";
    int landed = 0;
    AppHome()
    {
        for (int a = 0; a < kAppMissions; ++a) {
            const QByteArray dir = QFile::encodeName(agents) + "/mission-" + QByteArray::number(a);
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# Mission\n\n> A benchmark mission\n");
            put(dir + "/mission.json", R"({"title": "Mission )" + QByteArray::number(a) +
                                           R"(", "brief": "Read", "sources": {"web": []},
                                           "satellites": [{"name": "scout", "sources": {"web": []}}]})");
            for (int r = 0; r < kAppRuns; ++r)
                finishedPull(dir + "/runs/" + runId(r), false, "## Today\n\n- A finding about what was read.\n");
            // And one by the team's member, which the unread counts leave out.
            const QByteArray member = dir + "/runs/" + runId(kAppRuns);
            ::mkdir(member.constData(), 0755);
            put(member + "/kind", "pull\n");
            put(member + "/status", "done\n");
            put(member + "/satellite", "scout\n");
            put(member + "/input.md", "Pull\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the store's racy window
    }
    // A report that lands in one mission, finished and unread.
    QString land()
    {
        const QByteArray run = QFile::encodeName(agents) + "/mission-" + QByteArray::number(landed % kAppMissions)
                               + "/runs/" + runId(kAppRuns + 1 + landed);
        ++landed;
        finishedPull(run, false, "## Today\n\n- What just landed.\n");
        return QFile::decodeName(run);
    }
};

AppHome& appHome()
{
    static AppHome home;
    return home;
}

// The window, the open dock and the floating icon over one store, all shown, as the app has them.
struct AppRig {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.bench"), settings.path() + "/d.json"};
    HubState hub{HubState::Deps{&defaults}};
    AgentStore store;
    std::unique_ptr<Overlay> overlay;
    HubWindow window;
    std::unique_ptr<gui::OverlayView> dock;
    std::unique_ptr<gui::FloatingIconView> icon;
    benchsupport::WorkSeen work;

    gui::DockSources sources()
    {
        gui::DockSources s;
        s.store = &store;
        s.defaults = &defaults;
        s.scheduler = &scheduler;
        s.edition = Flavor::hobbet;
        s.featureOn = [](Feature) { return true; };
        s.persona = [] { return QStringLiteral("Marlo"); };
        return s;
    }
    int published = 0;

    // As the app has it: a refresh reads on a worker and the GUI thread publishes what it read.
    static AgentStore::Deps deps(AppHome& home, foundation::ManualClock& clock, foundation::ManualScheduler& scheduler)
    {
        AgentStore::Deps d = benchsupport::quietStoreDeps(home.agents, home.tmp.path() + "/mode", clock, scheduler);
        d.offload = foundation::poolOffload();
        return d;
    }
    // The app in front with the window as its key window: what the window shows is read.
    static HubWindow::Env activeEnv()
    {
        HubWindow::Env e = windowEnv();
        e.appActive = [] { return true; };
        e.keyWindowTitle = [] { return std::optional<QString>(HubRules::windowTitle); };
        return e;
    }
    explicit AppRig(AppHome& home) : store(deps(home, clock, scheduler)), window(store, hub, activeEnv())
    {
        QObject::connect(&store, &AgentStore::changed, [this] { ++published; });
        overlay = std::make_unique<Overlay>(benchsupport::overlayDeps(defaults), false);
        dock = std::make_unique<gui::OverlayView>(*overlay, sources());
        icon = std::make_unique<gui::FloatingIconView>(*overlay, sources());
        window.resize(1100, 760);
        window.show();
        dock->show();
        icon->show();
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
        QCoreApplication::instance()->installEventFilter(&work);
    }
    ~AppRig() { QCoreApplication::instance()->removeEventFilter(&work); }

    // `step`, then the event loop a pass at a time until `landed` holds and a pass finds no work
    // left; the longest hold of the GUI thread in milliseconds, `step` itself counted as the first.
    template <class Step, class Landed> double hold(Step step, Landed landed)
    {
        QElapsedTimer t;
        t.start();
        step();
        double longest = t.nsecsElapsed() / 1e6;
        for (bool settled = false; !settled && t.elapsed() < 20000;) {
            const int before = work.seen;
            QElapsedTimer pass;
            pass.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            longest = std::max(longest, pass.nsecsElapsed() / 1e6);
            settled = landed() && work.seen == before;
        }
        return longest;
    }
    template <class Step> double hold(Step step)
    {
        return hold(step, [] { return true; });
    }
    // A refresh as the app's folder watch asks for one, until its read is published.
    double refreshed()
    {
        const int before = published;
        return hold([this] { store.refreshSoon(); }, [this, before] { return published > before; });
    }
    void settle()
    {
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// One report lands: the store's refresh publishes it, and every view that listens follows.
void BM_AppReportLands(benchmark::State& state)
{
    AppHome& home = appHome();
    AppRig rig(home);
    qsizetype unread = 0;
    for (auto _ : state) {
        state.PauseTiming();
        home.land();
        state.ResumeTiming();
        state.SetIterationTime(rig.refreshed() / 1000);
        unread = rig.store.unreadRuns().size();
    }
    state.counters["unread"] = double(unread);
}

// The first click on a mission the window has not shown: its frame and report cards are made
// and painted, and its reports are marked read, which the dock and the icon open beside it follow.
void BM_AppFirstVisit(benchmark::State& state)
{
    AppRig rig(appHome());
    // Across repetitions too: each visit is to a mission not shown before, its reports unread.
    static int next = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("mission-%1").arg(next++ % kAppMissions);
        state.SetIterationTime(rig.hold([&] {
            rig.window.choose(HubState::Selection::mission(name));
            rig.window.refresh();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            rig.window.repaint();
        }) / 1000);
    }
}

BENCHMARK(BM_AppReportLands)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppFirstVisit)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarGatherAndBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRefreshUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRefreshOneRunChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionSwitch)->Arg(40)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionFirstVisit)->Arg(40)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionFirstVisitPainted)->Arg(40)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchsupport::run(argc, argv); }
