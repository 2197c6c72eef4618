// How long the first sentence of an answer takes to reach the owner once the engine's first
// text delta has been read: the parse of the event line and the cut of the text, nothing else.
// Run: bench_live_session_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "base/live/live_session.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Owner final : QObject, LiveSessionDelegate {
    std::chrono::steady_clock::time_point at;
    int pieces = 0;
    void spoke(const QString&, const QString&) override
    {
        if (pieces++ == 0)
            at = std::chrono::steady_clock::now();
    }
    void finished(const QString&, const std::optional<QString>&, bool) override {}
};

QByteArray delta(const QString& text)
{
    QString escaped = text;
    escaped.replace('"', "\\\"");
    return R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")"
           + escaped.toUtf8() + "\"}}}\n";
}

// A session that was never started: its output handling is the same, without a process.
std::shared_ptr<LiveSession> idleSession(Owner& owner)
{
    LiveSession::Deps d;
    d.root = [] { return std::optional<QString>(); };
    d.log = [](const QString&) {};
    return LiveSession::start({"voice", "", std::nullopt, std::nullopt, std::nullopt, true}, &owner, &owner, d);
}

// The first delta holds a whole sentence and the start of the next.
void BM_FirstDeltaToFirstSentence(benchmark::State& state)
{
    Owner owner;
    auto session = idleSession(owner);
    const QByteArray first = delta(QStringLiteral("Sure, it's sunny in Oslo today. The high"));
    int n = 0;
    for (auto _ : state) {
        session->received(QByteArray(R"({"type":"zephle","turn":"t)") + QByteArray::number(++n) + "\"}\n");
        owner.pieces = 0;
        const auto start = std::chrono::steady_clock::now();
        session->received(first);
        state.SetIterationTime(std::chrono::duration<double>(owner.at - start).count());
    }
}
BENCHMARK(BM_FirstDeltaToFirstSentence)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The sentence ends only in the delta that follows a long run of text without a break, so the
// cut walks all of it: the worst case of an answer that starts with a long sentence.
void BM_SentenceEndAfterLongText(benchmark::State& state)
{
    Owner owner;
    auto session = idleSession(owner);
    const QByteArray longText = delta(QString(QStringLiteral("word ")).repeated(int(state.range(0)) / 5));
    const QByteArray end = delta(QStringLiteral("end. Next"));
    int n = 0;
    for (auto _ : state) {
        session->received(QByteArray(R"({"type":"zephle","turn":"t)") + QByteArray::number(++n) + "\"}\n");
        session->received(longText);
        owner.pieces = 0;
        const auto start = std::chrono::steady_clock::now();
        session->received(end);
        state.SetIterationTime(std::chrono::duration<double>(owner.at - start).count());
    }
}
BENCHMARK(BM_SentenceEndAfterLongText)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
