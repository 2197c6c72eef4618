/*
 * Builds a complete call in one process and lets a test drive it with raw HTTP requests. CallRig
 * owns the objects and joins them through callbacks: page() requests go from the server straight
 * to PhoneTalk, while app() requests pass through Pippet first and reach the same PhoneTalk marked
 * as coming from the app. The server answers on the test's own thread, so whatever waits for a
 * reply has to keep the Qt event loop turning. A test writes the engine's script with answer()
 * before the turn that should use it, then reads the outcome from replies, `log`, `settled`, the
 * trace file and the text the engine received.
 */
#pragma once
// A phone call against the real pieces: the local server on a free port of 127.0.0.1 with the
// talk routes and the phone service behind it, the system's recogniser hearing the caller, the
// real engine's live chat answering through the fake claude, and the system voices rendering
// the answer into WAV clips. The phone stand-in speaks with flite into WAV files and talks
// plain HTTP to the server.
#include "../agents/agent_test_support.h"
#include "../speech/helper_rig.h"
#include "base/foundation/clock.h"
#include "base/phone/phone_talk.h"
#include "base/phone/pippet.h"
#include "base/phone/status_server.h"
#include "base/phone/talk_library.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/dictation.h"
#include "base/speech/local_whisper_engines.h"
#include "base/speech/synthesizer.h"
#include "base/speech/whisper.h"
#include "platform/defaults.h"
#include "platform/power.h"
#include "platform/sim/file_microphone.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"
#include "support/http_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <thread>

namespace calltest {

// The keep-awake as logind would hold it: who holds what, and every release.
class HeldPower final : public platform::Power {
public:
    // Ids count up from 1, which leaves 0 free to mean a refusal. A refused request still raises
    // `asked`, so a test can tell "refused" from "never asked".
    quint32 createAssertion(const QString& type, const QString& name) override
    {
        ++asked;
        if (refuse)
            return 0;
        held.insert(next, type + " " + name);
        return next++;
    }
    void release(quint32 id) override
    {
        // Removing an unknown id changes nothing in `held`, but the call is still counted in
        // `released`.
        held.remove(id);
        ++released;
    }
    // Maps an id to its type and name joined by a space, for example "PreventUserIdleSystemSleep
    // Hobbet".
    QMap<quint32, QString> held;
    int released = 0;
    int asked = 0;
    bool refuse = false; // as logind without a session bus

private:
    quint32 next = 1;
};

// 16-bit WAV bytes of 16 kHz mono samples.
inline QByteArray wav(const QVector<float>& samples)
{
    QVector<qint16> pcm;
    pcm.reserve(samples.size());
    // Clamping comes before scaling because a sample of 1.2 would become 39320, beyond what qint16
    // holds. With it, 1.2 gives 32767 and -1.2 gives -32767.
    for (float s : samples)
        pcm.append(qint16(std::clamp(s, -1.0f, 1.0f) * 32767));
    return platform::Wav::mono16(16000, pcm);
}

// `text` as flite says it, in a WAV file the talk page would send.
inline QByteArray spoken(const QString& text, int quietMs = 200)
{
    return wav(platform::sim::FileMicrophone::said(text, "flite:cmu_us_slt", quietMs));
}

struct Reply {
    int status = 0;
    QString type;
    QByteArray body;
    // A body that isn't a JSON object gives an empty object, so missing fields read as empty
    // values and the test's expectation fails instead of the parsing.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// Writes the request by hand so a test controls each byte of it. `extraHead` is pasted in as it
// is, so every header in it must end with its own CRLF; when empty it adds nothing.
inline QByteArray requestBytes(const QString& method, const QString& path, const QMap<QString, QString>& query,
                               const QByteArray& body, const QByteArray& extraHead)
{
    QUrlQuery q;
    // Values are percent-encoded before QUrlQuery sees them. A "+" becomes %2B and an "&" becomes
    // %26, so neither can be taken for a space or for the start of another parameter.
    for (auto it = query.begin(); it != query.end(); ++it)
        q.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
    QByteArray target = QUrl::toPercentEncoding(path, "/");
    if (!query.isEmpty())
        target += "?" + q.toString(QUrl::FullyEncoded).toUtf8();
    // Content-Length is sent even when it is 0, which tells the server that a GET has no body to
    // wait for.
    return method.toUtf8() + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHead
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

inline Reply replyOf(const support::HttpExchange& e)
{
    Reply r;
    r.status = e.status();
    // Splitting at the line feed leaves a carriage return on each header, which trimmed() removes.
    // 13 is the length of "content-type:".
    for (const QByteArray& line : e.head().split('\n'))
        if (line.toLower().startsWith("content-type:"))
            r.type = QString::fromUtf8(line.mid(13).trimmed());
    r.body = e.body();
    return r;
}

// Members are declared before the ones that point at them, since C++ destroys them in reverse:
// `dictation` uses `mic` and `whisper`, `voice` uses `synth` and `dictation`, and `talk` uses most
// of these. Keep that order when adding a member.
struct CallRig : speechtest::HelperRig {
    QString user = dir.filePath("user");
    QString data = user + "/.zephle";
    QString private_ = dir.filePath("private");
    QString script = dir.filePath("script");
    QStringList log;
    platform::Defaults defaults{"test", dir.filePath("defaults.json")};
    Synthesizer synth{{&platform::speechSynth(), &audio, [this] { return std::optional<QString>(private_); }, {}}};
    LocalWhisperEngines engines;
    std::unique_ptr<Whisper> whisper;
    // Has no samples: the caller's speech arrives in request bodies, but Dictation still has to be
    // given a microphone.
    platform::sim::FileMicrophone mic{QVector<float>()};
    std::unique_ptr<Dictation> dictation;
    std::unique_ptr<DesktopVoice> voice;
    HeldPower power;
    // Stays null unless the rig is made with `manualTime`.
    std::unique_ptr<foundation::ManualClock> manualClock;
    std::unique_ptr<PhoneTalk> talk;
    // Read through a callback each time Pippet asks, so a test can switch the phone off in the
    // middle of a call.
    bool phoneOn = true;
    std::unique_ptr<Pippet> pippet;
    std::unique_ptr<StatusServer> server;
    QString phoneToken;
    // The run ids passed to settleRun, in order, whether the run failed or not.
    QStringList settled;
    // The persona's name and the two page templates the routes serve.
    QString marlo = "Wren & Co";
    // The name appears once as HTML text and once inside a script, and the "&" in "Wren & Co"
    // shows the difference: the title must get "&amp;" while the script keeps a plain "&".
    QString pageTemplate = "<title>Marlo</title><script>const name = \"Marlo\";</script>";
    QString expiredTemplate = "<p>This link to Marlo has expired.</p>";
    // Shared with the logging callback, which keeps its own copy of the pointer, so the flag can
    // still be read after the rig's memory is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    explicit CallRig(bool manualTime = false)
    {
        QDir().mkpath(user + "/.local/bin");
        QDir().mkpath(data + "/agents");
        QDir().mkpath(private_);
        QFile::setPermissions(private_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The fake takes the name `claude` in the folder that the engine's PATH lists first, so
        // looking the command up finds it before any installed one.
        QFile::copy(support::fixture("/fake_claude/fake_claude"), user + "/.local/bin/claude");
        QFile::setPermissions(user + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Gives every rig a default script, so a test that doesn't care what is said need not call
        // answer().
        answer("text Hello there. \ntext How are you?\nresult\n");
        // Sessions closed by the call end a moment later, maybe after the rig.
        const auto note = [this, alive = alive](const QString& line) {
            // The flag must be tested before `log` is touched, as `this` may no longer exist by
            // then.
            if (*alive)
                log << line;
        };

        Whisper::Env env;
        env.engines = &engines;
        env.folder = dir.filePath("whisper");
        env.spoken = QStringList{"en"};
        env.log = note;
        whisper = std::make_unique<Whisper>(env);
        Dictation::Deps dd;
        dd.mic = &mic;
        dd.whisper = whisper.get();
        dd.log = note;
        // The same choice as `recognizerChoice` below; the two should change together so that
        // dictation and the call name one recogniser.
        dd.loadChoice = [] { return std::optional<QString>("whisper:" + WhisperModel::local()); };
        dd.storeChoice = [](const QString&) {};
        dictation = std::make_unique<Dictation>(dd);
        voice = std::make_unique<DesktopVoice>(
            DesktopVoice::Deps{&synth, kokoro.get(), &defaults, [this] { return data; }, note, dictation.get()});

        // Starts at the present time rather than at zero, and has to exist before `d.clock` is
        // filled in below.
        if (manualTime)
            manualClock = std::make_unique<foundation::ManualClock>(QDateTime::currentMSecsSinceEpoch());
        PhoneTalk::Deps d;
        d.home = data;
        d.clock = manualClock ? manualClock.get() : nullptr;
        d.log = note;
        d.power = &power;
        d.appName = "Hobbet";
        d.marloName = [this] { return marlo; };
        d.locationDisabled = [] { return false; };
        d.fullUserName = [] { return QString("Ada Lovelace"); };
        d.voice = [this] { return static_cast<Voice*>(voice.get()); };
        d.whisper = whisper.get();
        d.live.root = [] { return std::optional<QString>(support::engineRoot()); };
        // The environment is built on each call. FAKE_CLAUDE_ARGS fixes the file name that
        // sentToEngine() relies on: it reads the same path with ".stdin" added.
        d.live.environment = [this] {
            QProcessEnvironment e = agenttest::engineEnvironment(user, script, data);
            e.insert("PATH", user + "/.local/bin:/usr/bin:/bin");
            e.insert("FAKE_CLAUDE_ARGS", dir.filePath("claude-args"));
            return e;
        };
        d.live.tempFolder = [this] { return std::optional<QString>(private_); };
        d.live.log = note;
        d.model = [](const QString&) { return std::optional<QString>(); };
        d.effort = [](const QString&) { return std::optional<QString>(); };
        // Stands in for marking a run as seen. A failed run gives back an error text for the call
        // to use; any other gives nothing.
        d.settleRun = [this](const QString& run, bool failed) {
            settled << run;
            return failed ? std::optional<QString>("the model is overloaded") : std::nullopt;
        };
        d.recognizerChoice = [] { return "whisper:" + WhisperModel::local(); };
        d.page = [this] { return pageTemplate; };
        d.expiredPage = [this] { return expiredTemplate; };
        // Names a file that doesn't exist, so a call test can't reach a Tailscale installed on the
        // machine.
        d.tailscale = dir.filePath("no-tailscale");
        talk = std::make_unique<PhoneTalk>(d);

        Pippet::Deps p;
        p.dir = dir.filePath("pippet");
        // Pippet stays on the system clock even with `manualTime`, so moving the manual clock ages
        // the call but not the pairing.
        p.clock = &foundation::Clock::system();
        p.log = note;
        p.phoneOn = [this] { return phoneOn; };
        p.appName = "Hobbet";
        p.marloName = [] { return QString("Wren"); };
        p.call.turnInProgress = [this] { return talk->turnInProgress(); };
        p.call.interrupt = [this] { talk->interrupt(); };
        // Seconds become milliseconds, so 90 turns into 90000. Widening before multiplying
        // matters: in a 32-bit int, anything above 2147483 seconds would overflow.
        p.call.forgetWhere = [this](int s) { talk->forgetWhere(qint64(s) * 1000); };
        p.call.releaseAwake = [this] { return talk->releaseAwake(); };
        p.call.trace = [this](const QString& line) { talk->trace(line); };
        p.call.setCallReason = [this](const std::optional<QString>& r) { talk->setCallReason(r); };
        p.call.startCall = [this] { talk->startCall(); };
        // The `true` tells PhoneTalk that the request came through the app; the server's own talk
        // route passes `false`. The answers can differ: a turn refused as busy is a 409 for the
        // app.
        p.call.talk = [this](const HttpRequest& r, Pippet::Done reply) { talk->handle(r, true, std::move(reply)); };
        pippet = std::make_unique<Pippet>(p);

        StatusServer::Deps s;
        s.featureOn = [this](Feature f) { return f == Feature::phone; };
        s.pippet = [this](const HttpRequest& r, StatusServer::Done reply) { pippet->handle(r, std::move(reply)); };
        s.talk = [this](const HttpRequest& r, StatusServer::Done reply) { talk->handle(r, false, std::move(reply)); };
        s.pippetBody = [this](const HttpRequest& r) { return pippet->bodyLimit(r); };
        s.talkBody = [this](const HttpRequest& r) { return talk->bodyLimit(r); };
        s.talkRefusal = [this](const HttpRequest& r) { return talk->refusal(r); };
        // The library is moved into the callback and lives as long as it does, so no member is
        // needed for it.
        s.talkLibrary = [library = TalkLibrary(support::bundle("/Resources/talk/lib"))](const QString& name) {
            return library.answer(name);
        };
        s.log = note;
        // Port 0 lets the system choose a free one, so rigs can run side by side; port() tells
        // which it was.
        s.port = 0;
        server = std::make_unique<StatusServer>(s);
        server->start();
    }
    ~CallRig()
    {
        // The call closes first, while its last lines can still be logged. Only then is logging
        // cut off, and after that the engine processes started for this data folder are killed.
        talk.reset();
        *alive = false;
        agenttest::killProcessesOf(data);
    }

    // Overwrites the whole script and puts the session line in front, so callers pass just the
    // lines that follow it.
    void answer(const QByteArray& lines) { agenttest::write(script, "session sess-call\n" + lines); }
    quint16 port() const { return server->boundPorts().value(0); }

    // The talk page's request, with the link's token unless `t` says otherwise.
    Reply page(const QString& method, const QString& path, QMap<QString, QString> query = {},
               const QByteArray& body = {}, std::optional<QString> t = {})
    {
        if (!t)
            t = talk->token();
        // A "t" already in the query wins over both the argument and the current token. If no link
        // was ever made, the request goes out without one.
        if (t && !query.contains("t"))
            query.insert("t", *t);
        return send(requestBytes(method, path, query, body, {}));
    }
    // The phone app's request, with its bearer token.
    Reply app(const QString& method, const QString& path, const QMap<QString, QString>& query = {},
              const QByteArray& body = {})
    {
        // Pairs on the first app request and keeps the token for later ones, so tests needn't pair
        // by hand.
        if (phoneToken.isEmpty())
            pair();
        return send(requestBytes(method, path, query, body, "Authorization: Bearer " + phoneToken.toUtf8() + "\r\n"));
    }
    // A request waits for its answer, however long the recogniser takes on a loaded machine
    // (a turn is answered once all its pieces are heard, one after another): the deadline is
    // only for a server that never answers.
    static constexpr int answerMs = 180'000;
    Reply send(const QByteArray& bytes) { return replyOf(support::httpExchange(port(), {{bytes}, false, answerMs})); }
    void pair()
    {
        // A code must be made before it can be read and posted. If pairing is refused the token
        // stays empty, and the next app() call tries again.
        pippet->newCode();
        const QByteArray body
            = QJsonDocument(QJsonObject{{"code", pippet->code()->value}, {"device_name", "Ada's phone"}}).toJson();
        const Reply r = send(requestBytes("POST", "/pippet/pair", {}, body, {}));
        phoneToken = r.object().value("token").toString();
    }

    // Several requests sent at the same moment, each on its own connection.
    QList<Reply> together(const QList<QByteArray>& requests)
    {
        // Sized up front, so each thread fills its own entry and the list never grows while they
        // run.
        QList<support::HttpExchange> out(requests.size());
        std::atomic<int> left{int(requests.size())};
        std::vector<std::thread> peers;
        // Read here, on the server's thread, so that the peers never touch the server object.
        const quint16 p = port();
        for (qsizetype i = 0; i < requests.size(); ++i)
            peers.emplace_back([&, i] {
                // Each exchange turns no loop of its own: this thread does.
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(p);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    out[i].connected = true;
                    ::send(fd, requests[i].constData(), size_t(requests[i].size()), MSG_NOSIGNAL);
                    timeval tv{answerMs / 1000, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                    char buf[65536];
                    // Reads until the server closes the connection, or until one receive has
                    // waited 180 seconds. A peer that can't connect leaves its entry empty.
                    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                        out[i].reply.append(buf, n);
                }
                ::close(fd);
                // The count drops before the wake-up. The other way round, the main thread could
                // wake, still see the old count and go back to sleep with nothing left to wake it.
                --left;
                if (auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
                    d->wakeUp();
            });
        // The main thread has to process events here because the server runs on it; joining the
        // peers at once would leave both sides waiting for each other.
        while (left > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (auto& t : peers)
            t.join();
        // Replies come back in the order of the requests, not in the order they arrived.
        QList<Reply> replies;
        for (const auto& e : out)
            replies << replyOf(e);
        return replies;
    }

    bool until(const std::function<bool()>& holds, int ms = 60000)
    {
        // Only the sleeps are counted: the default allows 6000 of 10 ms. A `holds` that itself
        // makes requests can therefore take much longer than `ms`.
        for (int waited = 0; waited < ms; waited += 10) {
            if (holds())
                return true;
            QTest::qWait(10);
        }
        return holds();
    }

    QStringList traceLines() const
    {
        QFile f(talk->traceFile());
        // A trace that can't be opened yields an empty list, so a test looking for a line fails in
        // the ordinary way.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            out << l.mid(25); // past the time stamp and its two spaces
        return out;
    }
    // Empty until the fake has written its input file, so call it after the answer has been
    // collected.
    QString sentToEngine() const
    {
        QFile f(dir.filePath("claude-args.stdin"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace calltest
