// What one refresh of the agent store costs on a big data home: 100 agents with 300 runs each,
// a few runs still working (one of them with a 50 MB event stream). The refresh runs every
// 1.5 s on the GUI thread, so an unchanged home must cost a small part of that.
// Run: build/benchmarks/bench_agent_store_bench --benchmark_repetitions=5
// (ZEPHLE_BENCH_DIR picks the folder the home is generated in; the system temp folder else.)
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "bench_support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kAgents = 100;
constexpr int kRuns = 300;
constexpr int kWorking = 5; // agents with one run still going

void put(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}

QByteArray runId(int i)
{
    // One run a second from 2026-01-01 00:00:00.
    return QStringLiteral("20260101-%1%2%3")
        .arg(i / 60 / 60 % 24, 2, 10, QChar('0'))
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .toLatin1();
}

struct Home {
    QTemporaryDir tmp;
    QString agents;
    QByteArray livePid = QByteArray::number(qint64(::getpid()));
    int added = 0;

    Home() : tmp(qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-bench-XXXXXX")
    {
        agents = tmp.path() + "/agents";
        const QByteArray meta
            = R"({"total_cost_usd": 0.01, "duration_ms": 1200, "usage": {"input_tokens": 10, "output_tokens": 5}})";
        for (int a = 0; a < kAgents; ++a) {
            const QByteArray name = (a % 2 ? "mission-" : "agent-") + QByteArray::number(a);
            const QByteArray dir = QFile::encodeName(agents) + '/' + name;
            QDir().mkpath(QFile::decodeName(dir + "/runs"));
            put(dir + "/persona.md", "# " + name + "\n\n> A benchmark agent\n");
            put(dir + "/agent.json", R"({"icon": "star"})");
            if (a % 2)
                put(dir + "/mission.json",
                    R"({"title": "Mission )" + name + R"(", "brief": "Read", "sources": {"reddit": ["a"], "web": []},
                        "schedule": {"dailyAt": "07:30", "weekdays": [2, 3, 4, 5, 6]}})");
            for (int r = 0; r < kRuns; ++r) {
                const QByteArray run = dir + "/runs/" + runId(r);
                ::mkdir(run.constData(), 0755);
                put(run + "/kind", a % 2 ? "pull\n" : "chat\n");
                put(run + "/session_id", "S" + QByteArray::number(r) + "\n");
                put(run + "/result.md", "The answer.\n");
                put(run + "/meta.json", meta);
                put(run + "/status", "done\n");
                put(run + "/input.md", "A question\n");
            }
            if (a < kWorking) {
                const QByteArray run = dir + "/runs/" + runId(kRuns);
                ::mkdir(run.constData(), 0755);
                put(run + "/kind", "chat\n");
                put(run + "/status", "working\n");
                put(run + "/pid", livePid + "\n");
                put(run + "/input.md", "Still going\n");
                if (a == 0) {
                    // A long stream: the refresh must not read it.
                    QByteArray line = R"({"type":"stream_event","event":{"delta":{"type":"text_delta","text":")"
                                      + QByteArray(400, 'x') + "\"}}}\n";
                    QByteArray events;
                    events.reserve(50 << 20);
                    while (events.size() < (50 << 20))
                        events += line;
                    put(run + "/events.jsonl", events);
                }
            }
        }
        // Files younger than the store's racy window are read again on every refresh; let the
        // home age past it so the steady state is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    }

    // A new working run, as the engine writes it, always in the same agent: between two
    // refreshes one agent's runs folder changes.
    QString addRun()
    {
        const int a = kWorking;
        const QByteArray name = (a % 2 ? "mission-" : "agent-") + QByteArray::number(a);
        const QByteArray run = QFile::encodeName(agents) + '/' + name + "/runs/" + runId(kRuns + 1 + added++);
        ::mkdir(run.constData(), 0755);
        put(run + "/kind", "chat\n");
        put(run + "/status", "working\n");
        put(run + "/pid", livePid + "\n");
        put(run + "/input.md", "New question\n");
        return QFile::decodeName(run);
    }
};

Home& home()
{
    static Home h;
    return h;
}

struct Quiet final : AgentStore::Reporter {
    int ended = 0;
    bool awaits(const QString&) const override { return false; }
    void runsEnded(const QList<AgentStore::Ended>& e) override { ended += int(e.size()); }
};

struct Bench {
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    Quiet reporter;
    AgentStore::Deps deps()
    {
        AgentStore::Deps d = benchsupport::quietStoreDeps(home().agents, home().tmp.path() + "/mode", clock, scheduler);
        d.reporter = &reporter;
        return d;
    }
};

// The first refresh reads every run folder once.
void BM_FirstRefresh(benchmark::State& state)
{
    home();
    for (auto _ : state) {
        Bench b;
        AgentStore store(b.deps());
        benchmark::DoNotOptimize(store.runs().size());
    }
}

// The longest stretch the GUI thread cannot turn its event loop while a store is made over the
// home and publishes its first read: the store's constructor, then every turn until the read
// has been published. With the read on a worker (argument 1) only the publishing is left; with
// the read at once (0) the constructor is the whole read.
void BM_StartStall(benchmark::State& state)
{
    home();
    const bool offThread = state.range(0) != 0;
    for (auto _ : state) {
        Bench b;
        AgentStore::Deps d = b.deps();
        d.readFirstOffThread = offThread;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        const auto turn = [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        };
        AgentStore store(std::move(d));
        turn();
        while (!store.loaded()) {
            QCoreApplication::processEvents();
            turn();
        }
        benchmark::DoNotOptimize(store.runs().size());
        state.SetIterationTime(double(worst) / 1e9);
    }
}

// The timer's case: nothing changed on disk since the last refresh.
void BM_RefreshUnchanged(benchmark::State& state)
{
    home();
    Bench b;
    AgentStore store(b.deps());
    store.refresh();
    for (auto _ : state)
        store.refresh();
    state.counters["runs"] = double(kAgents * kRuns + kWorking);
}

// A new run folder appeared in one agent. The one added before goes first (untimed), so the
// agent keeps its 300 runs however many iterations run.
void BM_RefreshNewRun(benchmark::State& state)
{
    Home& h = home();
    Bench b;
    AgentStore store(b.deps());
    QString previous;
    for (auto _ : state) {
        state.PauseTiming();
        if (!previous.isEmpty()) {
            QDir(previous).removeRecursively();
            store.refresh();
        }
        previous = h.addRun();
        state.ResumeTiming();
        store.refresh();
    }
    QDir(previous).removeRecursively();
}

// A working run finished: it is read again, published and handed on.
void BM_RefreshRunEnded(benchmark::State& state)
{
    Home& h = home();
    Bench b;
    AgentStore store(b.deps());
    QString previous;
    for (auto _ : state) {
        state.PauseTiming();
        if (!previous.isEmpty())
            QDir(previous).removeRecursively();
        const QString run = previous = h.addRun();
        store.refresh();
        QFile status(run + "/status");
        status.open(QIODevice::WriteOnly | QIODevice::Truncate);
        status.write("done\n");
        status.close();
        state.ResumeTiming();
        store.refresh();
    }
    QDir(previous).removeRecursively();
    state.counters["handed_on"] = b.reporter.ended;
}

// The views' accessors over the 50 MB stream: the model reads its first 4000 bytes only; the
// steps read the whole file (no tool lines in it, so every line is skipped unparsed).
void BM_ModelOfLongStream(benchmark::State& state)
{
    Run run;
    run.dir = home().agents + "/agent-0/runs/" + QString::fromLatin1(runId(kRuns));
    for (auto _ : state)
        benchmark::DoNotOptimize(run.model());
}

void BM_StepsOfLongStream(benchmark::State& state)
{
    Run run;
    run.dir = home().agents + "/agent-0/runs/" + QString::fromLatin1(runId(kRuns));
    for (auto _ : state)
        benchmark::DoNotOptimize(run.steps());
}

} // namespace

BENCHMARK(BM_ModelOfLongStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepsOfLongStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartStall)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshNewRun)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_RefreshRunEnded)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) { return benchsupport::run<QCoreApplication>(argc, argv); }
