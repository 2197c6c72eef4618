// What one beat of a step list or run log costs on a 50 MB events.jsonl: the first beat and
// the whole first read of the stream, a beat after 1 KB was appended, a beat with nothing new, against reading the whole
// stream again for the steps and the log as every beat did before. The beat runs every second
// on the GUI thread for every turn shown.
// Run: build/benchmarks/bench_bench_run_events --benchmark_repetitions=5 --benchmark_report_aggregates_only
// (ZEPHLE_BENCH_DIR picks the folder the stream is written in; the system temp folder else.)
#include "base/agents/run.h"
#include "base/agents/run_events.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kSize = 50LL * 1024 * 1024;

QByteArray toolUse(int i)
{
    return QStringLiteral(
               R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t%1","name":"WebSearch","input":{"query":"query number %1"}}]}})")
               .arg(i)
               .toUtf8()
           + '\n';
}

QByteArray toolResult(int i)
{
    return QStringLiteral(
               R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t%1","content":"result %1"}]}})")
               .arg(i)
               .toUtf8()
           + '\n';
}

QByteArray delta()
{
    return R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"some words of the answer as it streams in, one small piece at a time"}}})"
           "\n";
}

// A run folder with a 50 MB stream: text deltas with a tool call and its result now and then.
struct Stream {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-bench-XXXXXX"};
    QString dir = tmp.path();
    QString file = dir + "/events.jsonl";
    int calls = 0;

    Stream()
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QByteArray filler = delta().repeated(400);
        qint64 written = 0;
        while (written < kSize) {
            const QByteArray piece = filler + toolUse(calls) + toolResult(calls);
            ++calls;
            f.write(piece);
            written += piece.size();
        }
    }
    void append(const QByteArray& bytes) const
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Append);
        f.write(bytes);
    }
    static Stream& shared()
    {
        static Stream s;
        return s;
    }
};

// About 1 KB: a tool call, its result and some text.
QByteArray kilobyte(int i)
{
    QByteArray b = toolUse(i) + toolResult(i);
    while (b.size() < 1024 - delta().size())
        b += delta();
    return b;
}

void BM_FullReread(benchmark::State& state)
{
    Stream& s = Stream::shared();
    Run run;
    run.dir = s.dir;
    qsizetype n = 0;
    for (auto _ : state) {
        const QStringList steps = run.steps();
        const QList<Run::LogEntry> log = run.log();
        n = steps.size() + log.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["items"] = double(n);
}

// The first beat: one budget's worth of the stream.
void BM_FirstBeat(benchmark::State& state)
{
    Stream& s = Stream::shared();
    qsizetype n = 0;
    for (auto _ : state) {
        RunEvents events(s.dir);
        events.update(false);
        n = events.steps().size() + events.log().size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["items"] = double(n);
}

// Every beat until the whole stream is read (the view takes them on successive turns of the
// event loop, so this is the total, not one pause).
void BM_FirstReadAllBeats(benchmark::State& state)
{
    Stream& s = Stream::shared();
    qsizetype n = 0;
    int beats = 0;
    for (auto _ : state) {
        RunEvents events(s.dir);
        beats = 0;
        do {
            events.update(false);
            ++beats;
        } while (events.behind());
        n = events.steps().size() + events.log().size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["items"] = double(n);
    state.counters["beats"] = beats;
}

RunEvents caughtUp(const QString& dir)
{
    RunEvents events(dir);
    do
        events.update(false);
    while (events.behind());
    return events;
}

void BM_TickAfterAppend(benchmark::State& state)
{
    Stream& s = Stream::shared();
    RunEvents events = caughtUp(s.dir);
    int i = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        s.append(kilobyte(i++));
        state.ResumeTiming();
        events.update(false);
        benchmark::DoNotOptimize(events.steps().size());
    }
}

void BM_TickUnchanged(benchmark::State& state)
{
    Stream& s = Stream::shared();
    RunEvents events = caughtUp(s.dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(events.update(false));
}

} // namespace

BENCHMARK(BM_FullReread)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstBeat)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstReadAllBeats)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TickAfterAppend)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
