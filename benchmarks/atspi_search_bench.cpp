// The paste route's search for the message box in a chat window of about 2000 elements, through
// a real accessibility bus (the tests' Qt chat app, tests/fixtures/atspi_peer, with 1000
// transcript rows) beside the same search on the simulated desktop; and the longest the GUI
// thread goes without a turn while a request waits for a frozen app, and while the paste route
// looks for the box in an app stopped with SIGSTOP. Run under an X server:
//   xvfb-run -a build/benchmarks/bench_atspi_search_bench --benchmark_repetitions=7
// It starts its own session bus and at-spi2's launcher; the peer is found beside the build's
// tests (or at $ZEPHLE_ATSPI_PEER).
#include "atspi_bench_session.h"
#include "base/paste/message_box_finder.h"
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "platform/sim/sim_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <signal.h>

namespace {

constexpr int transcriptRows = 1000;

using benchsupport::GapWatch;
using benchsupport::spinUntil;

// The buses and the peer, started once for every benchmark of the run.
struct AtspiBench : benchsupport::AtspiBench {
    AtspiBench()
        : benchsupport::AtspiBench({"--transcript", QString::number(transcriptRows), "--frame", "40,40,900,700"})
    {
    }
    // Made at the first use and ended before the application object is.
    static std::unique_ptr<AtspiBench>& held()
    {
        static std::unique_ptr<AtspiBench> b;
        return b;
    }
    static AtspiBench& shared()
    {
        if (!held())
            held() = std::make_unique<AtspiBench>();
        return *held();
    }
};

// The peer's window for a benchmark, or none with the benchmark skipped and why.
std::optional<platform::AxElement> atspiBenchWindow(benchmark::State& state, AtspiBench& b)
{
    if (!b.problem.isEmpty()) {
        state.SkipWithError(qPrintable(b.problem));
        return std::nullopt;
    }
    const std::optional<platform::AxElement> window = MessageBoxFinder(*b.ax).focusedWindow(b.peer.processId());
    if (!window)
        state.SkipWithError("no window");
    return window;
}

void atspiBoxSearch(benchmark::State& state)
{
    AtspiBench& b = AtspiBench::shared();
    const std::optional<platform::AxElement> window = atspiBenchWindow(state, b);
    if (!window)
        return;
    MessageBoxFinder finder(*b.ax);
    const qint64 pid = b.peer.processId();
    bool found = false;
    for (auto _ : state)
        found = finder.findPrompt(*window, pid).has_value();
    if (!found)
        state.SkipWithError("the box was not found");
    state.counters["rows"] = transcriptRows;
}
BENCHMARK(atspiBoxSearch)->Unit(benchmark::kMillisecond);

// The walk the box search makes (role and description of each element, breadth first), read
// one call at a time and in bulk, side by side.
void atspiWalk(benchmark::State& state, bool bulk)
{
    AtspiBench& b = AtspiBench::shared();
    const std::optional<platform::AxElement> window = atspiBenchWindow(state, b);
    if (!window)
        return;
    const QStringList names{"AXRole", "AXDescription"};
    qsizetype read = 0;
    for (auto _ : state)
        read = bulk ? b.ax->snapshot(*window, names, MessageBoxFinder::searchBudget).size()
                    : b.ax->platform::Accessibility::snapshot(*window, names, MessageBoxFinder::searchBudget).size();
    state.counters["elements"] = double(read);
}
BENCHMARK_CAPTURE(atspiWalk, oneCallAtATime, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atspiWalk, inBulk, true)->Unit(benchmark::kMillisecond);

// The same window on the simulated desktop: the transcript's rows, then the box.
QJsonObject atspiBenchScene()
{
    QJsonArray rows;
    for (int i = 0; i < transcriptRows; ++i)
        rows.append(QJsonObject{{"role", "AXGroup"},
                                {"frame", QJsonArray{60, 60 + i % 20 * 20, 800, 20}},
                                {"children", QJsonArray{QJsonObject{{"role", "AXStaticText"},
                                                                    {"value", QStringLiteral("Message %1").arg(i)},
                                                                    {"frame", QJsonArray{60, 60, 200, 20}}}}}});
    QJsonObject box{{"role", "AXTextArea"},
                    {"description", "Write your prompt to Claude"},
                    {"frame", QJsonArray{50, 560, 880, 120}}};
    // Deeper than the rows, as in the peer.
    for (int i = 0; i < 6; ++i)
        box = QJsonObject{{"role", "AXGroup"}, {"frame", QJsonArray{50, 560, 880, 120}}, {"children", QJsonArray{box}}};
    const QJsonArray elements{
        QJsonObject{{"role", "AXScrollArea"}, {"frame", QJsonArray{40, 60, 900, 480}}, {"children", rows}}, box};
    const QJsonObject app{
        {"bundle", "com.example.chat"},
        {"name", "Chat"},
        {"pid", 5002},
        {"front", true},
        {"windows",
         QJsonArray{QJsonObject{{"title", "Chat"}, {"frame", QJsonArray{40, 40, 900, 700}}, {"elements", elements}}}}};
    return {{"scene", 1}, {"apps", QJsonArray{app}}};
}

void simBoxSearch(benchmark::State& state)
{
    QString reason;
    auto sim = platform::sim::SimDesktop::fromScene(atspiBenchScene(), QDir::tempPath(), &reason,
                                                    std::make_shared<platform::sim::ManualClock>());
    auto desktop = sim->desktop();
    MessageBoxFinder finder(desktop->accessibility());
    const std::optional<platform::AxElement> window = finder.focusedWindow(5002);
    if (!window) {
        state.SkipWithError(qPrintable("no window: " + reason));
        return;
    }
    bool found = false;
    for (auto _ : state)
        found = finder.findPrompt(*window, 5002).has_value();
    if (!found)
        state.SkipWithError("the box was not found");
}
BENCHMARK(simBoxSearch)->Unit(benchmark::kMillisecond);

// A request to a frozen peer (SIGSTOP would be answered without asking, so its GUI thread is
// kept busy instead: the request is sent while it is stopped and answered only by the timeout):
// the longest gap between turns of a 5 ms timer on our GUI thread meanwhile.
void frozenPeerLongestGap(benchmark::State& state)
{
    AtspiBench& b = AtspiBench::shared();
    const std::optional<platform::AxElement> found = atspiBenchWindow(state, b);
    if (!found)
        return;
    platform::AxElement window = *found;
    platform::Accessibility::setMessagingTimeout(window, 0.3);
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Past the backend's stopped-process check, so the request is sent and waits.
        b.ax->attribute(window, "AXTitle");
        ::kill(pid_t(b.peer.processId()), SIGSTOP);
        GapWatch gaps(longest);
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.ax->attribute(window, "AXTitle"));
        state.PauseTiming();
        gaps.stop();
        ::kill(pid_t(b.peer.processId()), SIGCONT);
        // Past the pause the backend gives a process that let a request time out.
        spinUntil([&] { return b.ax->attribute(window, "AXTitle").ok(); }, 8000);
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longest);
}
BENCHMARK(frozenPeerLongestGap)->Unit(benchmark::kMillisecond)->Iterations(3);

// The paste route's look for the box (focused element, window, the bulk search, focusing it) in
// a peer stopped with SIGSTOP just before, so the first request may still be sent and wait its
// full timeout: the longest gap between turns of a 5 ms timer on our GUI thread meanwhile, and
// the route's own time.
void stoppedPeerRouteLongestGap(benchmark::State& state)
{
    AtspiBench& b = AtspiBench::shared();
    if (!b.problem.isEmpty()) {
        state.SkipWithError(qPrintable(b.problem));
        return;
    }
    MessageBoxFinder finder(*b.ax);
    const qint64 pid = b.peer.processId();
    const platform::AxElement app = finder.application(pid);
    qint64 longest = 0;
    QString said;
    for (auto _ : state) {
        state.PauseTiming();
        ::kill(pid_t(pid), SIGSTOP);
        GapWatch gaps(longest);
        state.ResumeTiming();
        said = finder.focusPrompt(pid);
        state.PauseTiming();
        gaps.stop();
        ::kill(pid_t(pid), SIGCONT);
        spinUntil([&] { return b.ax->attribute(app, "AXFocusedWindow").ok(); }, 8000);
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longest);
    state.SetLabel(qPrintable(said));
}
BENCHMARK(stoppedPeerRouteLongestGap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AtspiBench::held().reset();
    return 0;
}
