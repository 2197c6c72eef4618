// One screen reading of the guide over a front window of about 3000 controls, and the same with
// the screen picture the agent gets beside it: on the simulated desktop and through a real
// accessibility bus (the tests' Qt chat app, tests/fixtures/atspi_peer, with 3000 buttons) and
// the X server's screen. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/benchmarks/bench_guide_reading_bench --benchmark_repetitions=7
#include "atspi_bench_session.h"
#include "base/guide/guide_geometry.h"
#include "base/guide/screen_picture.h"
#include "base/guide/screen_reader.h"
#include "platform/facilities.h"
#include "platform/sim/sim_desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// The count feeds both the scene built here and the peer's --buttons argument, so the two
// benchmarks read grids of the same size. Each benchmark does its setup once per run, turns its
// desktop into ScreenSources and times only readOnce in the loop.
constexpr int buttons = 3000;
// Must match the screen frame in benchScene and the Xvfb screen size, since it serves as both the
// request's visible area and the capture's display.
const platform::AxRect shown{0, 0, 1280, 800};

QJsonObject benchScene()
{
    // Rows of 60 buttons, each row a group of its own, as in the peer.
    QJsonArray grid;
    // 3000 buttons give 50 rows; with a count that 60 does not divide, std::min below cuts the
    // last row short.
    for (int r = 0; r * 60 < buttons; ++r) {
        QJsonArray row;
        // Button 62 has i = 61, so row 1 and column 1: x = 10 + 1 * 20 = 30, y = 60 + 12 = 72. A
        // size of 19 by 11 on a 20 by 12 pitch keeps neighbours from touching, and the last row
        // ends at 659, above the text area at 680.
        for (int i = r * 60; i < std::min(buttons, r * 60 + 60); ++i)
            row.append(QJsonObject{{"role", "AXButton"},
                                   {"title", QStringLiteral("Button %1").arg(i + 1)},
                                   {"frame", QJsonArray{10 + i % 60 * 20, 60 + r * 12, 19, 11}}});
        grid.append(
            QJsonObject{{"role", "AXGroup"}, {"frame", QJsonArray{10, 60 + r * 12, 1200, 11}}, {"children", row}});
    }
    const QJsonArray elements{
        QJsonObject{{"role", "AXGroup"}, {"frame", QJsonArray{0, 50, 1240, 700}}, {"children", grid}},
        QJsonObject{{"role", "AXTextArea"}, {"description", "Message"}, {"frame", QJsonArray{10, 680, 1200, 60}}}};
    // The pid here has to stay equal to the one simulated() passes to readOnce.
    const QJsonObject app{
        {"bundle", "com.example.grid"},
        {"name", "Grid"},
        {"pid", 5003},
        {"front", true},
        {"menus", QJsonArray{QJsonObject{{"title", "File"}, {"items", QJsonArray{"New"}}},
                             QJsonObject{{"title", "Edit"}, {"items", QJsonArray{"Copy"}}}}},
        {"windows",
         QJsonArray{QJsonObject{{"title", "Grid"}, {"frame", QJsonArray{0, 30, 1240, 760}}, {"elements", elements}}}}};
    return {{"scene", 1},
            {"apps", QJsonArray{app}},
            {"screens", QJsonArray{QJsonObject{{"frame", QJsonArray{0, 0, 1280, 800}}, {"scale", 1}}}}};
}

Guide::ScreenSources sourcesOf(platform::Desktop& desktop, platform::Accessibility& ax)
{
    // The result holds plain pointers, so desktop and ax must outlive it.
    Guide::ScreenSources s;
    s.ax = &ax;
    s.windows = &desktop.windowList();
    s.workspace = &desktop.workspace();
    s.selfPid = QCoreApplication::applicationPid();
    s.log = [](const QString&) {};
    return s;
}

// A reading, and with `picture` the screen picture too, waited for on this thread's event loop.
int readOnce(const Guide::ScreenSources& sources, qint64 pid, platform::Desktop& desktop, bool picture)
{
    Guide::ScreenRequest req;
    req.pid = pid;
    req.shown = shown;
    const Guide::ScreenReading r = Guide::readScreen(sources, req);
    // Without a window there is nothing to picture, and the iteration then times the reading
    // alone.
    if (picture && r.window) {
        Guide::PictureDeps d;
        d.capture = &desktop.capture();
        d.displays = {shown};
        // The callback writes to this local by reference, so the function waits for it before
        // returning.
        bool done = false;
        Guide::snap(d, *r.window, Guide::pictureWidth, [&](std::optional<QByteArray> png) {
            done = true;
            benchmark::DoNotOptimize(png);
        });
        benchsupport::spinUntil([&] { return done; }, 10000);
    }
    return int(r.found.size());
}

void simulated(benchmark::State& state)
{
    QString reason;
    auto sim = platform::sim::SimDesktop::fromScene(benchScene(), QDir::tempPath(), &reason,
                                                    std::make_shared<platform::sim::RealClock>());
    // A scene that fails to load leaves its explanation in reason, which becomes the benchmark's
    // error.
    if (!sim) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    auto desktop = sim->desktop();
    const Guide::ScreenSources sources = sourcesOf(*desktop, desktop->accessibility());
    int controls = 0;
    for (auto _ : state)
        controls = readOnce(sources, 5003, *desktop, state.range(0) != 0);
    state.counters["controls"] = controls;
}
// The argument reaches the function as state.range(0): 0 times the reading alone, 1 adds the
// picture.
BENCHMARK(simulated)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One peer process serves every atspi run, repetitions included, so its start is paid once and
// outside the timed loop. Its window frame equals the simulated one.
struct GridPeer : benchsupport::AtspiBench {
    GridPeer() : AtspiBench({"--buttons", QString::number(buttons), "--frame", "0,30,1240,760"}) {}
    static std::unique_ptr<GridPeer>& held()
    {
        static std::unique_ptr<GridPeer> p;
        return p;
    }
};

void atspi(benchmark::State& state)
{
    // Made on first use, so a filter that leaves out atspi starts no peer.
    if (!GridPeer::held())
        GridPeer::held() = std::make_unique<GridPeer>();
    GridPeer& b = *GridPeer::held();
    if (!b.problem.isEmpty()) {
        state.SkipWithError(qPrintable(b.problem));
        return;
    }
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    // Swaps in the bench's own accessibility connection; the other services stay those of the
    // Linux session.
    services.accessibility = b.ax;
    platform::Desktop desktop(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                              platform::Folders::fromEnvironment(), services);
    const Guide::ScreenSources sources = sourcesOf(desktop, *b.ax);
    int controls = 0;
    for (auto _ : state)
        controls = readOnce(sources, b.peer.processId(), desktop, state.range(0) != 0);
    // A nearly empty reading would look like a very fast one, so under 200 controls the run is
    // reported as an error.
    if (controls < 200)
        state.SkipWithError(qPrintable(QStringLiteral("only %1 controls were read").arg(controls)));
    state.counters["controls"] = controls;
}
BENCHMARK(atspi)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Comes first so that Qt takes its own options out of argv before the benchmark library parses
    // the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A function's static would otherwise be destroyed only after main returns, when app is
    // already gone.
    GridPeer::held().reset();
    return 0;
}
