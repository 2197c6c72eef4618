// How soon speech starts: from Voice::speak of a 200-word answer, and of one sentence of 1400
// characters without a full stop, to the first PCM samples the system voice (flite's SLT) hands
// over, beside the same texts rendered as one piece, and beside the peer: the whole `flite -voice
// slt -t "<the answer's first sentence>"` process, which first samples should not be later than.
//   build/benchmarks/bench_speech_bench --benchmark_repetitions=5
#include "base/speech/desktop_voice.h"
#include "base/speech/synthesizer.h"
#include "platform/defaults.h"
#include "platform/sim/timed_audio.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <semaphore>

namespace {

// About 200 words of an answer, in sentences of everyday length.
QString answer()
{
    const QString sentence = QStringLiteral(
        "The meeting moved to Thursday at ten, and the agenda now covers the budget, the hiring plan and the launch. ");
    QString out;
    while (out.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 200)
        out += sentence;
    return out;
}

// One run-on sentence of about 1400 characters, its clauses joined by commas.
QString runOn()
{
    QString out;
    while (out.size() < 1400)
        out += QStringLiteral("the meeting moved to Thursday and the agenda grew, ");
    return out.trimmed();
}

void speakToFirstSamples(benchmark::State& state, const QString& text)
{
    QTemporaryDir temp;
    platform::sim::TimedAudio audio;
    std::binary_semaphore first(0);
    Synthesizer synth({nullptr, &audio, [&] { return std::optional<QString>(temp.path()); }, [&] { first.release(); }});
    QTemporaryDir data;
    QTemporaryDir settings;
    platform::Defaults defaults(QStringLiteral("bench"), settings.filePath(QStringLiteral("d.json")));
    DesktopVoice voice({&synth, nullptr, &defaults, [&] { return data.path(); }, [](const QString&) {}});
    voice.speak(QStringLiteral("Warm up."), QStringLiteral("warm"));
    first.acquire();
    voice.stop();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        voice.speak(text, QStringLiteral("bench"));
        first.acquire();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        voice.stop();
    }
}
void BM_SpeakToFirstSamples(benchmark::State& state) { speakToFirstSamples(state, answer()); }
BENCHMARK(BM_SpeakToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_SpeakLongSentenceToFirstSamples(benchmark::State& state) { speakToFirstSamples(state, runOn()); }
BENCHMARK(BM_SpeakLongSentenceToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole text handed to the engine at once: the first samples wait for all of it.
void wholeToFirstSamples(benchmark::State& state, const QString& text)
{
    platform::SpeechSynth& engine = platform::speechSynth();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point firstAt;
        bool any = false;
        engine.render(text, QStringLiteral("flite:cmu_us_slt"), [&](const platform::PcmChunk&) {
            if (!any)
                firstAt = std::chrono::steady_clock::now();
            any = true;
            return false;
        });
        state.SetIterationTime(std::chrono::duration<double>(firstAt - start).count());
    }
}
void BM_WholeAnswerToFirstSamples(benchmark::State& state) { wholeToFirstSamples(state, answer()); }
BENCHMARK(BM_WholeAnswerToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_WholeLongSentenceToFirstSamples(benchmark::State& state) { wholeToFirstSamples(state, runOn()); }
BENCHMARK(BM_WholeLongSentenceToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: flite's own program speaking the answer's first sentence into a file, start to end.
void BM_FliteProcessFirstSentence(benchmark::State& state)
{
    const QString flite = QStandardPaths::findExecutable(QStringLiteral("flite"));
    if (flite.isEmpty()) {
        state.SkipWithError("flite is not installed (scripts/setup installs it)");
        return;
    }
    QTemporaryDir temp;
    const QString sentence = answer().section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start(flite, {"-voice", "slt", "-t", sentence, "-o", temp.filePath(QStringLiteral("first.wav"))});
        p.waitForFinished(10000);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_FliteProcessFirstSentence)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
