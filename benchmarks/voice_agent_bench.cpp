// From the release of the talk keys to the first spoken sound: a question said by flite into a
// file microphone, heard by the system's recogniser, asked of the real engine's live chat over
// a fake claude that answers at once, and the answer's first sentence rendered by the system
// voice. Beside it, in the same rounds, the two parts the wait is made of: the recogniser on the
// same clip, and the first sentence's render alone.
// Run: build/benchmarks/bench_voice_agent_bench [--rounds N]
// Prints the medians in ms. (ZEPHLE_FAKE_CLAUDE names the fake agent; by default the one in
// tests/fixtures beside the build folder. ZEPHLE_BENCH_LOG=1 prints the log lines on stderr.)
#include "base/live/voice_agent.h"
#include "base/shell/zephle.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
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

bool until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 7;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at > 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());
    const QString build = QDir::cleanPath(app.applicationDirPath() + QStringLiteral("/.."));
    const QString root = build + QStringLiteral("/bundle/Resources/zephle");
    QString fake = qEnvironmentVariable("ZEPHLE_FAKE_CLAUDE");
    if (fake.isEmpty())
        fake = QDir::cleanPath(build + QStringLiteral("/../tests/fixtures/fake_claude/fake_claude"));
    if (!QFile::exists(root + QStringLiteral("/bin/zephle")) || !QFile::exists(fake)) {
        std::fprintf(stderr, "no engine at %s or no fake claude at %s\n", qPrintable(root), qPrintable(fake));
        return 1;
    }

    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user")), data = user + QStringLiteral("/.zephle");
    const QString temp = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(user + QStringLiteral("/.local/bin"));
    QDir().mkpath(data + QStringLiteral("/agents"));
    QDir().mkpath(temp);
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(fake, user + QStringLiteral("/.local/bin/claude"));
    QFile::setPermissions(user + QStringLiteral("/.local/bin/claude"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The fake agent answers the moment a question arrives.
    put(dir.filePath(QStringLiteral("script")),
        "session sess-bench\ntext " + firstSentence.toUtf8() + " \ntext How are you?\nresult\n");

    const auto note = [](const QString& line) {
        if (qEnvironmentVariableIsSet("ZEPHLE_BENCH_LOG"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    };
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
    env.folder = dir.filePath(QStringLiteral("whisper"));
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
    platform::Defaults defaults(QStringLiteral("bench"), dir.filePath(QStringLiteral("defaults.json")));
    DesktopVoice voice({&synth, nullptr, &defaults, [&] { return data; }, [](const QString&) {}, &dictation});

    VoiceAgent::Deps d;
    d.voice = &voice;
    d.defaults = &defaults;
    d.log = note;
    d.prompt = [](VoiceAgent::Style) { return QStringLiteral("Talk by voice."); };
    d.live.root = [root] { return std::optional<QString>(root); };
    d.live.environment = [&] {
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
        for (const QString& k : base.keys())
            if (k.startsWith(QLatin1String("ZEPHLE_")) || k.startsWith(QLatin1String("FAKE_CLAUDE")))
                base.remove(k);
        base.insert(QStringLiteral("HOME"), user);
        base.insert(QStringLiteral("FAKE_CLAUDE_SCRIPT"), dir.filePath(QStringLiteral("script")));
        return Zephle::engineEnvFrom(base, user + QStringLiteral("/.local/bin:/usr/bin:/bin"), data);
    };
    d.live.tempFolder = [&] { return std::optional<QString>(temp); };
    d.live.log = note;
    VoiceAgent agent(d);

    std::vector<double> toSound, recognise, render;
    double cold = 0;
    for (int round = 0; round <= rounds; ++round) {
        mic.setSamples(words);
        agent.startTalking();
        if (!until([&] { return mic.running() && mic.position() >= words.size(); }, 30000)) {
            std::fprintf(stderr, "the microphone did not play\n");
            return 1;
        }
        firstSound = 0;
        const Clock::time_point released = Clock::now();
        agent.stopTalking();
        if (!until([&] { return firstSound.load() != 0; }, 60000) || agent.heard() != question) {
            std::fprintf(stderr, "no answer was heard (heard \"%s\")\n", qPrintable(agent.heard()));
            return 1;
        }
        const double wait = ms(released, Clock::time_point(Clock::duration(firstSound.load())));
        until([&] { return agent.phase() == VoiceAgent::Phase::idle; }, 60000);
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
        until([&] { return heard; }, 60000);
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
    until([] { return false; }, 300);

    std::printf("voice agent, release to first sound (%d rounds, medians)\n", rounds);
    std::printf("  first question (engine starting):   %8.1f ms\n", cold);
    std::printf("  release to first sound:             %8.1f ms\n", median(toSound));
    std::printf("  recogniser on the clip (%.2f s):     %8.1f ms\n", words.size() / 16000.0, median(recognise));
    std::printf("  first sentence to first samples:    %8.1f ms\n", median(render));
    std::printf("  the rest (engine turn, hand-offs):  %8.1f ms\n",
                median(toSound) - median(recognise) - median(render));
    return 0;
}
