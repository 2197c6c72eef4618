// A phone call's wait: from the last piece of a spoken question to the first answer clip the
// phone has fetched, through the routes a phone uses: the local server on 127.0.0.1 over plain
// HTTP, the talk page opened by its link (which readies the recogniser), the question said by
// flite and sent in two pieces as the talk page does, the first while the caller is still
// talking and the last with the turn, then the turn's long poll and the clip's own request. The
// system's recogniser hears it, the real engine's live chat answers over a fake claude that
// answers at once, and the system voice renders the first sentence into a 16 kHz WAV clip. The
// first question of the call is given on its own (the recogniser readied by the page only a
// moment before); beside the whole wait, the turn's own marks split it into recognition,
// engine turn and render.
// Run: build/benchmarks/bench_phone_call_bench [--rounds N]
// Prints the medians in ms. (ZEPHLE_FAKE_CLAUDE names the fake agent; by default the one in
// the checkout the build was configured from. ZEPHLE_BENCH_LOG=1 prints the log lines on stderr.)
#include "base/phone/phone_talk.h"
#include "base/phone/status_server.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <QUrl>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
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

// One request to the server on its own connection, as the phone's browser makes it: written,
// then read until the server closes; the loop turns meanwhile, since the server lives on it.
QByteArray request(quint16 port, const QString& method, const QString& path, const QMap<QString, QString>& query,
                   const QByteArray& body = {})
{
    QUrlQuery q;
    for (auto it = query.begin(); it != query.end(); ++it)
        q.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
    const QByteArray bytes = method.toUtf8() + " " + QUrl::toPercentEncoding(path, "/") + "?"
                             + q.toString(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: localhost\r\n"
                             + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray reply;
    std::atomic<bool> done{false};
    std::thread peer([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            char buf[65536];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                reply.append(buf, n);
        }
        ::close(fd);
        done = true;
    });
    benchsupport::until([&] { return done.load(); }, 120000);
    peer.join();
    const qsizetype head = reply.indexOf("\r\n\r\n");
    return head < 0 ? QByteArray() : reply.mid(head + 4);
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
    d.page = [] { return QStringLiteral("<title>Marlo</title>"); };
    d.expiredPage = [] { return QStringLiteral("<p>expired</p>"); };
    PhoneTalk talk(d);

    StatusServer::Deps s;
    s.featureOn = [](Feature f) { return f == Feature::phone; };
    s.talk = [&](const HttpRequest& r, StatusServer::Done done) { talk.handle(r, false, std::move(done)); };
    s.talkBody = [&](const HttpRequest& r) { return talk.bodyLimit(r); };
    s.talkRefusal = [&](const HttpRequest& r) { return talk.refusal(r); };
    s.log = note;
    s.port = 0;
    StatusServer server(s);
    server.start();
    const quint16 port = server.boundPorts().value(0);
    if (!port) {
        std::fprintf(stderr, "the server did not listen\n");
        return 1;
    }
    const QString token = talk.newToken();
    // The phone opens the call's link: the page, and with it the recogniser made ready.
    request(port, QStringLiteral("GET"), QStringLiteral("/talk"), {{QStringLiteral("t"), token}});

    const QByteArray first = wav(QStringLiteral("the quick brown fox")),
                     last = wav(QStringLiteral("over the lazy dog"));
    const auto ask = [&](const QString& path, QMap<QString, QString> query, const QByteArray& body) {
        query.insert(QStringLiteral("t"), token);
        return QJsonDocument::fromJson(request(port, QStringLiteral("POST"), path, query, body)).object();
    };
    // The page's long poll until the turn names its first clip, then that clip's request.
    const auto firstClip = [&](const QString& turn) {
        for (int polls = 0; polls < 100; ++polls) {
            const QJsonObject a
                = QJsonDocument::fromJson(request(port, QStringLiteral("GET"), QStringLiteral("/talk/poll"),
                                                  {{QStringLiteral("t"), token},
                                                   {QStringLiteral("turn"), turn},
                                                   {QStringLiteral("from"), QStringLiteral("0")},
                                                   {QStringLiteral("wait"), QStringLiteral("1")}}))
                      .object();
            const QString name = a.value(QLatin1String("audio")).toArray().first().toString();
            if (!name.isEmpty())
                return request(port, QStringLiteral("GET"), QStringLiteral("/talk/audio/") + name,
                               {{QStringLiteral("t"), token}});
            if (a.value(QLatin1String("done")).toBool() || a.contains(QLatin1String("error")))
                break;
        }
        return QByteArray();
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
        if (!firstClip(id).startsWith("RIFF")) {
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

    std::printf("phone call over the server's talk routes, last piece sent to first clip fetched (%d rounds, "
                "medians)\n",
                rounds);
    std::printf("  first question of the call (page just opened):   %8.1f ms\n", cold);
    std::printf("  last piece to first clip, later questions:        %8.1f ms\n", benchsupport::median(toClip));
    std::printf("  recognition of the last piece (%.2f s):           %8.1f ms\n", (last.size() - 44) / 32000.0,
                benchsupport::median(heard));
    std::printf("  engine turn to its first sentence:                %8.1f ms\n", benchsupport::median(engine));
    std::printf("  render of the first sentence:                     %8.1f ms\n", benchsupport::median(render));
    return 0;
}
