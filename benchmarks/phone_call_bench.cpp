// A phone call's wait: from the last piece of a spoken question to the first answer clip the
// phone can fetch. The question is said by flite and sent in two pieces as the talk page does,
// the first while the caller is still talking; the last goes with the turn. The system's
// recogniser hears it, the real engine's live chat answers over a fake claude that answers at
// once, and the system voice renders the first sentence into a 16 kHz WAV clip. Beside the whole
// wait, the turn's own marks split it into recognition, engine turn and render.
// Run: build/benchmarks/bench_phone_call_bench [--rounds N]
// Prints the medians in ms. (ZEPHLE_FAKE_CLAUDE names the fake agent; by default the one in
// tests/fixtures beside the build folder. ZEPHLE_BENCH_LOG=1 prints the log lines on stderr.)
#include "base/phone/phone_talk.h"
#include "base/shell/zephle.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "base/speech/whisper_model.h"
#include "live_bench_home.h"
#include "platform/defaults.h"
#include "platform/power.h"
#include "platform/sim/file_microphone.h"
#include "platform/sim/timed_audio.h"
#include "platform/wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NoPower final : public platform::Power {
public:
    quint32 createAssertion(const QString&, const QString&) override { return 1; }
    void release(quint32) override {}
};

QByteArray wav(const QString& text)
{
    const QVector<float> samples = platform::sim::FileMicrophone::said(text, QStringLiteral("flite:cmu_us_slt"), 200);
    QVector<qint16> pcm;
    for (float s : samples)
        pcm.append(qint16(std::clamp(s, -1.0f, 1.0f) * 32767));
    return platform::Wav::mono16(16000, pcm);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = benchsupport::rounds(app.arguments(), 7);
    benchsupport::LiveBenchHome home("session sess-bench\ntext Hello there. \ntext How are you?\nresult\n");
    if (!home.ready())
        return 1;
    const QString data = home.data, temp = home.temp, root = home.root;
    const auto note = &benchsupport::LiveBenchHome::log;
    platform::sim::TimedAudio audio(0.01);
    Synthesizer synth({nullptr, &audio, [&] { return std::optional<QString>(temp); }, {}});
    LocalWhisperEngines engines;
    Whisper::Env env;
    env.engines = &engines;
    env.folder = home.dir.filePath(QStringLiteral("whisper"));
    env.spoken = QStringList{QStringLiteral("en")};
    env.log = note;
    Whisper whisper(env);
    platform::sim::FileMicrophone mic(QVector<float>(), 1);
    Dictation::Deps dd;
    dd.mic = &mic;
    dd.whisper = &whisper;
    dd.log = note;
    dd.loadChoice = [] { return std::optional<QString>(QStringLiteral("whisper:") + WhisperModel::local()); };
    dd.storeChoice = [](const QString&) {};
    Dictation dictation(dd);
    platform::Defaults defaults(QStringLiteral("bench"), home.dir.filePath(QStringLiteral("defaults.json")));
    DesktopVoice voice({&synth, nullptr, &defaults, [&] { return data; }, [](const QString&) {}, &dictation});
    NoPower power;

    PhoneTalk::Deps d;
    d.home = data;
    d.log = note;
    d.power = &power;
    d.appName = QStringLiteral("Zephle");
    d.marloName = [] { return QStringLiteral("Marlo"); };
    d.locationDisabled = [] { return true; };
    d.fullUserName = [] { return QString(); };
    d.voice = [&] { return static_cast<Voice*>(&voice); };
    d.whisper = &whisper;
    d.live.root = [root] { return std::optional<QString>(root); };
    d.live.environment = [&] { return home.environment(); };
    d.live.tempFolder = [&] { return std::optional<QString>(temp); };
    d.live.log = note;
    d.model = [](const QString&) { return std::optional<QString>(); };
    d.effort = [](const QString&) { return std::optional<QString>(); };
    d.recognizerChoice = [] { return QStringLiteral("whisper:") + WhisperModel::local(); };
    PhoneTalk talk(d);
    talk.startCall();

    const QByteArray first = wav(QStringLiteral("the quick brown fox")),
                     last = wav(QStringLiteral("over the lazy dog"));
    const auto ask = [&](const QString& path, const QMap<QString, QString>& query, const QByteArray& body) {
        HttpRequest r;
        r.method = QStringLiteral("POST");
        r.path = path;
        r.query = query;
        r.body = body;
        std::optional<HttpAnswer> got;
        talk.handle(r, true, [&](HttpAnswer a) { got = a; });
        benchsupport::until([&] { return got.has_value(); }, 60000);
        return QJsonDocument::fromJson(got.value_or(HttpAnswer{}).body).object();
    };

    std::vector<double> toClip, heard, engine, render;
    double cold = 0;
    for (int round = 0; round <= rounds; ++round) {
        const QString utt = QStringLiteral("u%1").arg(round);
        ask(QStringLiteral("/talk/chunk"), {{QStringLiteral("utt"), utt}, {QStringLiteral("seq"), QStringLiteral("0")}},
            first);
        // The caller is still talking while the first piece is heard.
        benchsupport::until([&] { return false; }, 1500);
        const Clock::time_point sent = Clock::now();
        const QJsonObject t = ask(QStringLiteral("/talk/turn"),
                                  {{QStringLiteral("utt"), utt}, {QStringLiteral("seq"), QStringLiteral("1")}}, last);
        const QString id = t.value(QLatin1String("turn")).toString();
        if (id.isEmpty()) {
            std::fprintf(stderr, "no turn: %s\n", QJsonDocument(t).toJson(QJsonDocument::Compact).constData());
            return 1;
        }
        if (!benchsupport::until([&] { return talk.turn(id) && !talk.turn(id)->audio.value(0).isEmpty(); }, 60000)) {
            std::fprintf(stderr, "no clip came\n");
            return 1;
        }
        const double wait = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        const PhoneTurn turn = *talk.turn(id);
        benchsupport::until([&] { return talk.turn(id)->done; }, 60000);
        if (round == 0) {
            cold = wait;
            continue;
        }
        toClip.push_back(wait);
        heard.push_back(turn.gap(QStringLiteral("received"), QStringLiteral("heard")).value_or(0) * 1000);
        engine.push_back(turn.gap(QStringLiteral("heard"), QStringLiteral("text")).value_or(0) * 1000);
        render.push_back(turn.gap(QStringLiteral("text"), QStringLiteral("voiced")).value_or(0) * 1000);
    }
    talk.endCall();

    std::printf("phone call, last piece to first fetchable clip (%d rounds, medians)\n", rounds);
    std::printf("  first question (engine warm, recogniser loading): %8.1f ms\n", cold);
    std::printf("  last piece to first clip:                         %8.1f ms\n", benchsupport::median(toClip));
    std::printf("  recognition of the last piece (%.2f s):           %8.1f ms\n", (last.size() - 44) / 32000.0,
                benchsupport::median(heard));
    std::printf("  engine turn to its first sentence:                %8.1f ms\n", benchsupport::median(engine));
    std::printf("  render of the first sentence:                     %8.1f ms\n", benchsupport::median(render));
    return 0;
}
