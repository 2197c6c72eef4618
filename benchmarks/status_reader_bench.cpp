// What following a Claude Code transcript costs the live status card on a 50 MB session that
// grows by appends: a tick with nothing new (the card's timer fires every second) and a tick
// after one step was appended, against the first read of the whole file (what every tick would
// cost if it read the file again). The "read" counter is the bytes a tick took from the file,
// "appended" what was added before it.
// Run: build/benchmarks/bench_status_reader_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
// (ZEPHLE_BENCH_DIR picks the folder the transcript is written in; the system temp folder else.)
#include "base/status/status_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kSize = 50LL * 1024 * 1024;

QByteArray stamp(int i)
{
    return QStringLiteral("2025-06-01T%1:%2:%3.250Z")
        .arg(9 + (i / 3600) % 12, 2, 10, QChar(u'0'))
        .arg((i / 60) % 60, 2, 10, QChar(u'0'))
        .arg(i % 60, 2, 10, QChar(u'0'))
        .toUtf8();
}

// One step as Claude Code writes it: the call, then its result with a page of output.
QByteArray step(int i)
{
    static const QByteArray output = QByteArray("line of tool output with some words in it\\n").repeated(40);
    return R"({"parentUuid":"p","isSidechain":false,"type":"assistant","timestamp":")" + stamp(i)
           + R"(","message":{"role":"assistant","content":[{"type":"text","text":"Let me look."},{"type":"tool_use","id":"toolu_)"
           + QByteArray::number(i) + R"(","name":"Bash","input":{"command":"grep -rn needle src/)"
           + QByteArray::number(i)
           + R"("}}]}})"
             "\n"
           + R"({"parentUuid":"p","isSidechain":false,"type":"user","timestamp":")" + stamp(i)
           + R"(","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_)"
           + QByteArray::number(i) + R"(","content":")" + output
           + R"("}]}})"
             "\n";
}

struct Session {
    QTemporaryDir tmp{qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-bench-XXXXXX"};
    QString file = tmp.path() + "/session.jsonl";
    int steps = 0;

    Session()
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        qint64 written = 0;
        while (written < kSize) {
            // A new prompt now and then, so turns stay of a real length.
            QByteArray piece = steps % 50 == 0 ? R"({"type":"user","timestamp":")" + stamp(steps)
                                                     + R"(","message":{"role":"user","content":"Next, fix the tests"}})"
                                                       "\n"
                                               : QByteArray();
            piece += step(steps++);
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
    static Session& shared()
    {
        static Session s;
        return s;
    }
};

void BM_FirstRead(benchmark::State& state)
{
    Session& s = Session::shared();
    quint64 read = 0;
    for (auto _ : state) {
        StatusReader reader(s.file);
        reader.update();
        read = reader.bytesRead();
        benchmark::DoNotOptimize(reader.steps().size());
    }
    state.counters["read"] = double(read);
}

void BM_TickNothingNew(benchmark::State& state)
{
    Session& s = Session::shared();
    StatusReader reader(s.file);
    reader.update();
    const quint64 before = reader.bytesRead();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.update());
    state.counters["read"] = double(reader.bytesRead() - before) / double(state.iterations());
}

void BM_TickAfterAppend(benchmark::State& state)
{
    Session& s = Session::shared();
    StatusReader reader(s.file);
    reader.update();
    const quint64 before = reader.bytesRead();
    qint64 appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray line = step(s.steps++);
        s.append(line);
        appended += line.size();
        state.ResumeTiming();
        benchmark::DoNotOptimize(reader.update());
    }
    state.counters["read"] = double(reader.bytesRead() - before) / double(state.iterations());
    state.counters["appended"] = double(appended) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TickNothingNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAfterAppend)->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
