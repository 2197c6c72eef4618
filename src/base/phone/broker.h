#pragma once
// The relay client: one WebSocket from this machine to the Pathwick relay, so that the paired
// phone reaches it without the overlay network. It logs in with this machine's signing key,
// tells the relay which phones and pairing codes to let through, reassembles and opens the
// phones' sealed requests, hands them to the phone service and seals the answers back.
//
// Only one application on the machine holds the connection (the holder seam, see
// RelayHolder); the relay runs only while the phone feature is on (edition, organisation
// policy and the user's switch alike), and follows the switch. A lost connection is retried
// after 1 s, doubling to 30 s. Each connection has its generation: a reconnection that comes
// due after a stop and a new start, or the signals of a socket that is no longer the current
// one, never touch the newer connection.
//
// The messages already opened are kept across launches (pathwick-seen.json): the phone's
// requests carry no time, so a relay that recorded them could otherwise play them again after
// a restart. What it may still replay is a message older than the newest 3072 to 4096 kept;
// closing that needs a time in the request's head, which the phone app would have to send.
#include "base/phone/broker_keys.h"
#include "base/phone/broker_peer.h"
#include "base/phone/http_request.h"
#include "base/phone/relay_reassembly.h"
#include "base/phone/relay_seen.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWebSocket;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation

class Broker : public QObject {
    Q_OBJECT
public:
    // A live pairing code and its expiry.
    struct Code {
        QString value;
        QDateTime exp;
    };
    // The phone service's route handler, as the local server calls it too.
    using Handler = std::function<void(const HttpRequest&, std::function<void(HttpAnswer)>)>;

    // Who holds the relay connection on this machine.
    struct Holder {
        std::function<std::optional<QString>()> other; // another app's name, when one holds it
        std::function<void()> claim;
        std::function<void()> release;
        std::function<bool()> holds; // the claim names this process
    };

    struct Deps {
        QString dir; // the phone-link folder
        std::function<QString()> url;
        const foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        std::function<void(const QString&)> log;
        std::function<bool()> editionAllows; // the edition offers the phone feature
        std::function<bool()> phoneOn;       // and the policy and the user's switch leave it on
        // The live pairing codes, the pairing window's first.
        std::function<QList<Code>()> codes;
        // The phone service's route handler.
        Handler handle;
        Holder holder;
        // The holder watch's period.
        qint64 watchMs = 15'000;
        // After a restart (a new relay address): the iCloud record republishes the route.
        std::function<void()> restarted;
    };
    explicit Broker(Deps deps, QObject* parent = nullptr);
    ~Broker() override;

    // The application's client over the shared services, made on first use.
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static Broker& shared();

    static constexpr qint64 incomingLimit = 4 << 20;

    void start();
    void stop();
    void restart();
    // Tells the relay the allowed phones and the live codes' tickets, when logged in.
    void pushPolicy();
    // Admits a paired phone on the relay; false when the identity or the key is not 32 bytes
    // of base64url.
    bool registerPeer(const QString& identity, const QString& key, const QString& deviceId);
    void forget(const QString& deviceId);
    // Gives the claim up (the application is quitting); the connection stays as it is.
    void quitting();

    QString id();
    QString key();
    std::optional<QMap<QString, QString>> route();
    QString url() const { return deps_.url ? deps_.url() : QString(); }

    const QString& status() const { return status_; }
    bool connected() const { return connected_; }
    bool running() const { return running_; }
    const BrokerPeerMap& peers() const { return peers_; }
    const RelayReassembly& parts() const { return parts_; }
    // The opened messages of paired phones, kept across launches.
    const RelaySeen& seen() const { return seen_; }
    qint64 retrySeconds() const { return retry_; }

    // The WebSocket address and the host text of the login proof for a relay address; none
    // when it yields no address.
    struct Target {
        QString url;
        QString host;
    };
    static std::optional<Target> target(const QString& url);

    // Reads one binary frame, as the receive loop does (tests feed frames straight in).
    void frame(const QByteArray& bytes);

signals:
    void statusChanged(const QString& status);
    void connectedChanged(bool connected);

private:
    enum class Phase { challenge, ready, online };
    void setStatus(const QString& s);
    void setConnected(bool c);
    void watch();
    void watchTick();
    void connectNow(quint64 epoch);
    void textMessage(quint64 generation, const QString& text);
    void dropped(quint64 generation, const QString& why);
    void message(const QJsonObject& header, const QString& from, const QString& id, const QByteArray& envelope);
    void request(const QJsonObject& head, const QByteArray& body, const QString& from, const QString& peerKey,
                 const QString& id, bool known);
    void send(const QString& to, const QString& peerKey, const QJsonObject& head, const QByteArray& body);
    void savePeers();
    // The key of one direction with one phone, made once: the key agreement costs more than
    // sealing a large envelope.
    std::optional<QByteArray> directionKey(const QString& peerKey, const std::optional<QByteArray>& salt);
    void saveSeenSoon();
    void log(const QString& line) const;
    // Says an answer in the log; a refusal (a status of 400 or more) of a peer not paired at
    // most once a minute per peer, with how many went unsaid since: a stranger's flood through
    // the relay cannot fill the log. A paired phone's answers are each said.
    void logAnswer(const QString& from, bool known, const QString& method, const QString& path, int status);
    const std::optional<BrokerKeys>& keys();

    Deps deps_;
    QString status_ = QStringLiteral("Off");
    bool connected_ = false;
    bool running_ = false;
    qint64 retry_ = 1;
    bool keysRead_ = false;
    std::optional<BrokerKeys> keys_;
    QString id_, key_;
    BrokerPeerMap peers_;
    RelayReassembly parts_;
    // Messages opened from paired phones, kept across launches; a stranger's (a phone pairing)
    // go to a list of their own, so a flood of them cannot push a phone's old request out.
    RelaySeen seen_;
    RelaySeen strangersSeen_;
    bool watching_ = false;
    bool seenSaving_ = false;
    QHash<QByteArray, QByteArray> directionKeys_;
    struct Refusals {
        qint64 saidMs = 0; // when one was last said
        int unsaid = 0;    // those since, counted
    };
    QHash<QString, Refusals> refusals_; // by peer

    // The current connection, none between connections.
    QPointer<QWebSocket> socket_;
    QString host_;
    Phase phase_ = Phase::challenge;
    quint64 generation_ = 0; // of every socket opened
    quint64 epoch_ = 0;      // of every start and stop
};
