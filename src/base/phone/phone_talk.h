#pragma once
// Phone calls: the user's phone talks to this machine through the talk page (served under
// "/talk" by the local server, opened by a short-lived link token) or through the paired phone
// app (handed on by the phone service, already trusted). One service holds the whole call: the
// link token in phone.json, the routes the phone drives, the turns it polls, the call's live
// engine session, the transcription of the caller's clips and the rendering of each answer
// sentence into WAV clips, the keep-awake while calls come in, the phone's reported location
// and the call trace (phone/trace.log).
//
// Everything runs on the GUI thread. Work that must stay in order while it waits is queued:
// clips are transcribed one at a time in arrival order, answer sentences rendered one at a time
// in the order they came, and a turn is done only once every sentence queued before its end has
// its clip. The route handler answers through a callback, once.
//
// Safer than the bare protocol asks: the link token is compared in constant time and never
// written to the log; audio is served only under names this service made (never a path built
// from the request); caller audio is decoded in memory, never written to a shared folder;
// open utterances, clips and the trace are bounded; a turn is checked for "busy" again once its
// words are ready, so two turns arriving together never both ask.
#include "base/live/live_session.h"
#include "base/live/live_session_delegate.h"
#include "base/models/model_catalogue.h"
#include "base/phone/http_request.h"
#include "base/phone/phone_turn.h"
#include "base/phone/phone_where.h"
#include "base/shell/marlo_hooks.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Voice;
class Whisper;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class Power;
class Geo;
} // namespace platform

class PhoneTalk final : public QObject, public Marlo::CallHook {
    Q_OBJECT
public:
    using Turn = PhoneTurn;
    using Where = PhoneWhere;
    using Done = std::function<void(HttpAnswer)>;

    struct Deps {
        QString home; // the data home (Zephle::home() when empty)
        const foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        std::function<void(const QString&)> log;
        platform::Power* power = nullptr; // the desktop's when null
        platform::Geo* geo = nullptr;     // the desktop's when null
        QString appName;                  // AppName::shown() when empty
        std::function<QString()> marloName;
        std::function<bool()> locationDisabled; // the organisation policy turns location off
        std::function<QString()> fullUserName;
        std::function<Voice*()> voice; // Voice::shared() when unset
        Whisper* whisper = nullptr;    // Whisper::shared() when null
        // What the call's live sessions start with (the engine root, environment and log).
        LiveSession::Deps live;
        // The settings "model.<feature>" and "effort.<feature>"; none when absent or empty.
        std::function<std::optional<QString>(const QString&feature)> model, effort;
        std::function<void()> refreshLocation;
        // Marks the engine's run of a finished turn seen and, when `failed`, gives the short
        // error text it recorded (none without one).
        std::function<std::optional<QString>(const QString& run, bool failed)> settleRun;
        // The dictation's recognizer choice ("whisper:<id>" or the platform's).
        std::function<QString()> recognizerChoice;
        // The talk page and the expired-link page; "Marlo" stands where the persona's name goes.
        std::function<QString()> page, expiredPage;
        // A whole number from 0 to n - 1.
        std::function<int(int n)> random;
        // n bytes from the system's secure generator.
        std::function<QByteArray(int n)> randomBytes;
        // The overlay network's command-line tool: a path, or a name looked up on the path
        // (defaultTool when empty).
        QString tailscale;
    };
    explicit PhoneTalk(Deps deps, QObject* parent = nullptr);
    ~PhoneTalk() override;
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static PhoneTalk& shared();

    static constexpr qint64 linkMs = 600'000;                // a new link opens the page for 10 minutes
    static constexpr qint64 touchMs = 1'800'000;             // then stays good 30 minutes after each request
    static constexpr qint64 awakeMs = 300'000;               // the machine may sleep 5 minutes after the last
    static constexpr qint64 clipMs = 600'000;                // a rendered clip is served for 10 minutes
    static constexpr qint64 pollMs = 3000;                   // a long poll waits up to this long
    static constexpr qint64 pollStepMs = 30;                 // looking again this often
    static constexpr int pruneAt = 21;                       // turns kept before a finish prunes them
    static constexpr qsizetype shortestClip = 1601;          // samples, about 0.1 s at 16 kHz
    static constexpr qsizetype audioLimit = 4 * 1024 * 1024; // about two minutes of 16 kHz speech
    static constexpr int openUtterances = 16;                // utterances collecting pieces at once
    static constexpr qint64 traceLimit = 2 * 1024 * 1024;    // the trace keeps its newest half past this
    static inline const QString endMark = QStringLiteral("[[END_CALL]]");
    static inline const QString& defaultModel = ModelCatalogue::spokenModel;
    static inline const QString& defaultEffort = ModelCatalogue::spokenEffort;

    // ---- the routes ----
    // Every request under "/talk"; `authorized` when the phone app's service already checked
    // the caller. `done` runs once, on this thread, maybe after the call returned.
    void handle(const HttpRequest& request, bool authorized, Done done);
    // The largest body the route of a request (its head) takes: audio with a good link token,
    // else a few KiB.
    qint64 bodyLimit(const HttpRequest& head) const;
    // The answer handle() gives a request it refuses from its head alone (a link that does not
    // open the page), without touching the link; none when the head would be served.
    std::optional<HttpAnswer> refusal(const HttpRequest& head) const;

    // ---- call state ----
    const std::optional<QString>& token() const { return token_; }
    qint64 expiresMs() const { return expiresMs_; }
    bool opened() const { return opened_; }
    bool valid(const std::optional<QString>& t);
    // Whether `t` is the live link token, leaving the token as it is.
    bool opens(const std::optional<QString>& t) const;
    void touch();
    void keepAwake();
    // Whether a keep-awake is held now.
    bool awake() const { return awake_ != 0; }
    // Releases the keep-awake at once; true when one was held.
    bool releaseAwake();
    void forgetWhere(qint64 afterMs);
    void placeName(double lat, double lon);
    std::optional<QString> whereNote() const;
    const std::optional<Where>& phoneAt() const { return phoneAt_; }
    void trace(const QString& text);
    QString traceFile() const;
    QString file() const;
    static HttpAnswer json(const QJsonObject& object);
    static QString html(const QString& text);
    // A page template with the persona's name where "Marlo" stands: HTML-escaped in markup,
    // JSON-escaped inside scripts.
    static QString named(const QString& page, const QString& name);
    // A new link token, stored and saved with 10 minutes to open it.
    QString newToken();

    // ---- the turn pipeline ----
    void warm(const std::optional<QString>& model, bool whisper);
    void ask(const QString& text, const QString& turn, const std::optional<QString>& model, bool phrase,
             const std::optional<QString>& language, bool onPhone);
    // The words of one uploaded clip (a WAV file), trimmed; "" when nothing could be heard.
    // Clips are transcribed one at a time, in the order asked.
    void transcribe(const QByteArray& body, const std::optional<QString>& model, const std::optional<QString>& language,
                    std::function<void(const QString&)> done);
    void interrupt();
    void logTiming(const QString& turn);
    void startCall();
    void endCall();
    void setCallReason(const std::optional<QString>& reason) { callReason_ = reason; }
    bool turnInProgress() const { return current_.has_value(); }
    // The persona or a tool changed: the next turn opens a session with them.
    void toolsChanged() override;

    const QHash<QString, Turn>& turns() const { return turns_; }
    std::optional<Turn> turn(const QString& id) const;
    const std::optional<QString>& current() const { return current_; }
    const std::optional<QString>& latest() const { return latest_; }
    const std::optional<QString>& cutOff() const { return cutOff_; }
    const std::optional<QString>& backchannel() const { return backchannel_; }
    // The clip file served under `name`, none when there is none.
    std::optional<QString> clipFile(const QString& name) const;
    const std::shared_ptr<LiveSession>& session() const { return session_; }
    const QString& traceSince() const { return traceSince_; }

    // ---- call links ----
    struct Check {
        std::optional<QString> host, problem;
    };
    // Asks the overlay network's tool for this machine's name and whether it serves HTTPS to
    // the local server; `done` once, on this thread.
    void tailnetCheck(std::function<void(Check)> done) const;
    // The same check run to its end before returning, on any thread: it touches no state of a
    // service and needs no event loop. `tool` as in Deps::tailscale.
    static Check tailnetCheckNow(const QString& tool, const std::function<void(const QString&)>& log);
    // The overlay network's tool when none is given: the command found on the path.
    static inline const QString defaultTool = QStringLiteral("tailscale");
    static Check judge(const QByteArray& status, const QByteArray& serve,
                       const std::function<void(const QString&)>& log);
    // The names a Host line may give this machine on the overlay network, from the tool's
    // "status --json": its DNS name without the trailing dot, its short name, its host name and
    // its addresses (IPv6 in brackets), lower-cased; none when the status does not read.
    static QStringList tailnetNames(const QByteArray& status);
    // Asks `tool` (as in Deps::tailscale) for them; `done` once, on this thread.
    static void askTailnetNames(const QString& tool, std::function<void(QStringList)> done);
    // A new link, or why none can be made.
    void callLink(std::function<void(std::optional<QString> url, QString message)> done);
    // The links, for a developer: in the log with their token masked.
    void logTestLinks();
    // The link with the token left out, for the log.
    static QString masked(const QString& text, const std::optional<QString>& token);

    // ---- the checks of heard text ----
    // True when at least 60 % of the heard words, repeats counted, are words of what was
    // said. Words: lower-cased pieces between characters that are not letters, marks or
    // numbers. False when either side has no word.
    static bool isEcho(const QString& heard, const QString& said);
    // True when the text ends in ",", "...", "…" or "-", or, without a final ".", "?", "!",
    // "。", "！" or "？", its last word (punctuation trimmed) is one that leaves a thought open.
    static bool midThought(const QString& text);
    // The words of a text as the echo test counts them.
    static QStringList words(const QString& text);

    // The pieces, for the tests.
    static QString greetingLine(int hour, int pick);
    static QString sessionPrompt();
    static QString recognizerText(const QString& choice, bool onPhone);
    // The short error text of a failed run's meta.json, or none.
    static std::optional<QString> failure(const QByteArray& metaJson);
    static QString timingLine(const Turn& turn);

private:
    class Relay;
    friend class Relay;
    struct Job {
        QByteArray body;
        std::optional<QString> model, language;
        std::function<void(const QString&)> done;
    };
    struct Pieces {
        QMap<qint64, QString> text;
        int pending = 0; // pieces still being transcribed
        QList<std::function<void()>> waiters;
        quint64 order = 0; // when the utterance began collecting, for the bound
    };

    // Routes.
    void chunk(const HttpRequest& r, Done done);
    void turnRoute(const HttpRequest& r, Done done);
    void heardTurn(const HttpRequest& r, QString text, const std::optional<QString>& language, bool onPhone,
                   qint64 received, Done done);
    void poll(const HttpRequest& r, Done done);
    void pollWait(const QString& id, qint64 from, qint64 deadline, Done done);
    HttpAnswer pollAnswer(const QString& id, qint64 from) const;
    HttpAnswer audio(const QString& name);
    void where(const QByteArray& body, Done done);
    void greet(Done done);
    HttpAnswer traceLines() const;
    HttpAnswer pageAnswer(int status, const QString& page) const;
    void pieceDone(const QString& utt, qint64 seq, const QString& text);

    // Pipeline.
    void runNextTranscription();
    void spoke(quint64 generation, const QString& sentence);
    void finished(quint64 generation, const QString& run, const std::optional<QString>& sessionID, bool ok);
    void queueRender(const QString& sentence, const QString& turn);
    void runNextRender();
    void afterRenders(std::function<void()> fn);
    void makeBackchannel();
    void dropSession();
    void addClip(const QString& name, const QString& file, bool timed);
    void removeClip(const QString& name);
    void prune(const QString& keepA, const std::optional<QString>& keepB);
    void save();
    void load();
    qint64 now() const;
    QString stamp() const;
    Voice* voice() const;

    Deps deps_;
    std::optional<QString> token_;
    qint64 expiresMs_ = 0;
    bool opened_ = false;
    std::optional<QString> cutOff_, greeted_, callReason_;
    std::optional<Where> phoneAt_;
    quint64 forgetting_ = 0;
    struct Geocoded {
        double lat, lon;
        qint64 atMs;
    };
    std::optional<Geocoded> geocodedAt_;
    QHash<QString, Pieces> pieces_;
    quint64 piecesOrder_ = 0;
    QHash<QString, Turn> turns_;
    QStringList turnOrder_; // the turns in the order they were made
    QHash<QString, QString> files_;
    QHash<QString, quint64> clipTimers_;
    std::shared_ptr<LiveSession> session_;
    std::unique_ptr<Relay> relay_;
    quint64 generation_ = 0;
    std::optional<QString> sessionID_, current_, latest_, warmModel_;
    quint32 awake_ = 0;
    // The recogniser of the clip heard last (transcriptions run one at a time).
    QString heardBy_;
    // What the log last heard of the keep-awake in this call.
    enum class AwakeLogged { none, held, refused };
    AwakeLogged awakeLogged_ = AwakeLogged::none;
    quint64 idleTimer_ = 0;
    std::optional<QString> backchannel_;
    QSet<QString> backchanneled_;
    QString traceSince_;

    std::deque<Job> whisperLine_;
    bool transcribing_ = false;
    struct Render {
        QString sentence, turn;
    };
    std::deque<Render> renders_;
    bool rendering_ = false;
    quint64 rendersQueued_ = 0, rendersDone_ = 0;
    QList<std::pair<quint64, std::function<void()>>> renderWaiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
