// From the release of the talk keys to the first spoken sound: a question said by flite into a
// file microphone, heard by the system's recogniser, asked of the real engine's live chat over
// a fake claude that answers at once, and the answer's first sentence rendered by the system
// voice. Beside it, in the same rounds, the two parts the wait is made of: the recogniser on the
// same clip, and the first sentence's render alone.
// Run: build/benchmarks/bench_voice_agent_bench [--rounds N]
// Prints the medians in ms. (ZEPHLE_FAKE_CLAUDE names the fake agent; by default the one in
// the checkout the build was configured from. ZEPHLE_BENCH_LOG=1 prints the log lines on stderr.)
#include "base/live/voice_agent.h"
#include "base/shell/zephle.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "live_bench_home.h"
#include "platform/defaults.h"
#include "platform/sim/file_microphone.h"
#include "platform/sim/timed_audio.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const QString question = QStringLiteral("the quick brown fox jumps over the lazy dog");
const QString firstSentence = QStringLiteral("Hello there.");

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = benchsupport::rounds(app.arguments(), 7);
    // The fake agent answers the moment a question arrives.
    benchsupport::LiveBenchHome home("session sess-bench\ntext " + firstSentence.toUtf8()
                                     + " \ntext How are you?\nresult\n");
    if (!home.ready())
        return 1;
    const QString data = home.data, temp = home.temp, root = home.root;
    const auto note = &benchsupport::LiveBenchHome::log;
    platform::sim::TimedAudio audio(0.01);
    std::atomic<qint64> firstSound{0};
    Synthesizer synth({nullptr, &audio, [&] { return std::optional<QString>(temp); },
                       [&] {
                           // Only the first sentence's: later ones must not move it.
                           qint64 none = 0;
                           firstSound.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
                       }});
    LocalWhisperEngines engines;
    Whisper::Env env;
    env.engines = &engines;
    env.folder = home.dir.filePath(QStringLiteral("whisper"));
    env.spoken = QStringList{QStringLiteral("en")};
    env.log = note;
    Whisper whisper(env);
    const QVector<float> words = platform::sim::FileMicrophone::said(question);
    platform::sim::FileMicrophone mic(words, 1);
    Dictation::Deps dd;
    dd.mic = &mic;
    dd.whisper = &whisper;
    dd.log = note;
    dd.loadChoice = [] { return std::optional<QString>(QStringLiteral("whisper:pocketsphinx-en-us")); };
    dd.storeChoice = [](const QString&) {};
    Dictation dictation(dd);
    platform::Defaults defaults(QStringLiteral("bench"), home.dir.filePath(QStringLiteral("defaults.json")));
    DesktopVoice voice({&synth, nullptr, &defaults, [&] { return data; }, [](const QString&) {}, &dictation});

    VoiceAgent::Deps d;
    d.voice = &voice;
    d.defaults = &defaults;
    d.log = note;
    d.prompt = [](VoiceAgent::Style) { return QStringLiteral("Talk by voice."); };
    d.live.root = [root] { return std::optional<QString>(root); };
    d.live.environment = [&] { return home.environment(); };
    d.live.tempFolder = [&] { return std::optional<QString>(temp); };
    d.live.log = note;
    VoiceAgent agent(d);

    std::vector<double> toSound, recognise, render;
    double cold = 0;
    for (int round = 0; round <= rounds; ++round) {
        mic.setSamples(words);
        agent.startTalking();
        if (!benchsupport::until([&] { return mic.running() && mic.position() >= words.size(); }, 30000)) {
            std::fprintf(stderr, "the microphone did not play\n");
            return 1;
        }
        firstSound = 0;
        const Clock::time_point released = Clock::now();
        agent.stopTalking();
        if (!benchsupport::until([&] { return firstSound.load() != 0; }, 60000) || agent.heard() != question) {
            std::fprintf(stderr, "no answer was heard (heard \"%s\")\n", qPrintable(agent.heard()));
            return 1;
        }
        const double wait = ms(released, Clock::time_point(Clock::duration(firstSound.load())));
        benchsupport::until([&] { return agent.phase() == VoiceAgent::Phase::idle; }, 60000);
        // The first round also starts the engine and loads the recogniser.
        if (round == 0) {
            cold = wait;
            continue;
        }
        toSound.push_back(wait);

        bool heard = false;
        const Clock::time_point asked = Clock::now();
        Clock::time_point answered;
        whisper.transcribe(words, QStringLiteral("pocketsphinx-en-us"), std::nullopt, false, [&](const QString&) {
            answered = Clock::now();
            heard = true;
        });
        benchsupport::until([&] { return heard; }, 60000);
        recognise.push_back(ms(asked, answered));

        const Clock::time_point start = Clock::now();
        Clock::time_point first;
        bool any = false;
        platform::speechSynth().render(firstSentence, QStringLiteral("flite:cmu_us_slt"),
                                       [&](const platform::PcmChunk&) {
                                           if (!any)
                                               first = Clock::now();
                                           any = true;
                                           return false;
                                       });
        render.push_back(ms(start, first));
    }
    agent.newConversation();
    benchsupport::until([] { return false; }, 300);

    std::printf("voice agent, release to first sound (%d rounds, medians)\n", rounds);
    std::printf("  first question (engine starting):   %8.1f ms\n", cold);
    std::printf("  release to first sound:             %8.1f ms\n", benchsupport::median(toSound));
    std::printf("  recogniser on the clip (%.2f s):     %8.1f ms\n", words.size() / 16000.0,
                benchsupport::median(recognise));
    std::printf("  first sentence to first samples:    %8.1f ms\n", benchsupport::median(render));
    std::printf("  the rest (engine turn, hand-offs):  %8.1f ms\n",
                benchsupport::median(toSound) - benchsupport::median(recognise) - benchsupport::median(render));
    return 0;
}
