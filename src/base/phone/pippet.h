#pragma once
// The phone service: the iPhones paired with this machine (devices.json in the phone-link
// folder), the one-time pairing code and the pairing link, and the routes the phone app calls,
// reached through the local server and, with the relay, in sealed requests.
//
// A phone's bearer token goes to it once, at pairing; only its SHA-256 is kept, and both the
// digests and the codes are compared in constant time. The relay client, the iCloud pairing
// record, the ringer and the phone call are reached through the seams in Deps; left unset they
// answer as a machine without them would (no relay route, no iCloud code, no ring pending).
#include "base/phone/http_request.h"
#include "base/phone/pippet_device.h"
#include "base/shell/flavor.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace foundation {
class Clock;
}

class Pippet : public QObject {
    Q_OBJECT
public:
    using Route = QMap<QString, QString>;
    struct Code {
        QString value;
        QDateTime exp;
    };
    using Done = std::function<void(HttpAnswer)>;
    // Routes and, when there are none, why.
    using RoutesDone = std::function<void(QList<Route> routes, std::optional<QString> problem)>;

    struct Relay {
        // The relay route ("kind" "broker", "url", "mac_id", "mac_key"), none without a relay.
        std::function<std::optional<Route>()> route;
        // Admits a phone's relay identity; false when refused.
        std::function<bool(const QString& identity, const QString& key, const QString& deviceId)> registerPeer;
        std::function<void(const QString& deviceId)> forget;
        // The relay learns the current codes' tickets.
        std::function<void()> pushPolicy;
    };
    struct ICloud {
        std::function<std::optional<Code>()> code; // the record's own code
        std::function<void()> used;                // it was spent
    };
    struct Ringer {
        std::function<void(const QString& call, const QString& deviceId, const QString& why)> declined;
        // The reason text of that pending ring, none when there is none.
        std::function<std::optional<QString>(const QString& call, const QString& deviceId)> answered;
        // A push key is in place, so the Mac can ring.
        std::function<bool()> canRing;
    };
    // The phone call the call routes drive.
    struct Call {
        std::function<bool()> turnInProgress;
        std::function<void()> interrupt;
        std::function<void(int seconds)> forgetWhere;
        // Releases the call's keep-awake assertion; true when one was held.
        std::function<bool()> releaseAwake;
        std::function<void(const QString& line)> trace;
        std::function<void(const std::optional<QString>& reason)> setCallReason;
        std::function<void()> startCall;
        // The talk routes, called as the phone service: already trusted.
        std::function<void(const HttpRequest& request, Done done)> talk;
    };

    struct Deps {
        QString dir; // the phone-link folder
        const foundation::Clock* clock = nullptr;
        std::function<void(const QString&)> log;
        std::function<bool()> phoneOn;
        Flavor flavor;
        QString appName;
        QString version;                   // the app's short version, "dev" when it has none
        std::function<QString()> hostName; // the machine's shown name; "Mac" when empty
        std::function<QString()> marloName;
        std::function<int()> marloLook;       // "marlo.look" as stored (clamped here)
        std::function<double()> marloUpdated; // "marlo.updated", 0 when never set
        std::function<QString()> avatarFile;
        std::function<void()> writeAvatar;
        std::function<bool()> textTurns; // no Whisper model chosen
        // This machine's host name on the overlay network, or why there is none.
        std::function<void(std::function<void(std::optional<QString> host, std::optional<QString> problem)>)>
            tailnetCheck;
        Relay relay;
        ICloud icloud;
        Ringer ring;
        Call call;
        // n random bytes from the system's secure generator (tests leave it).
        std::function<QByteArray(int n)> randomBytes;
    };
    explicit Pippet(Deps deps, QObject* parent = nullptr);
    // Over the running app: the data home's "pippet" folder (ZEPHLE_PIPPET_DIR wins).
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static Pippet& shared();
    static QString defaultDir();

    // The paired phones, in pairing order.
    const QList<PippetDevice>& devices() const { return devices_; }
    const std::optional<Code>& code() const { return code_; }
    const QList<Route>& lastRoutes() const { return lastRoutes_; }

    void save();
    void remove(const PippetDevice& device);
    void setPush(const std::optional<QString>& voip, const std::optional<QString>& env, const QString& deviceId);

    // A new window code, valid 600 s; an earlier one is simply replaced.
    void newCode();
    void routes(QObject* context, RoutesDone done);
    std::optional<QString> pairURL(const QList<Route>& routes) const;
    QJsonObject marloJSON() const;

    // The one entry point of the phone app's requests; `done` runs once, on this thread.
    void handle(const HttpRequest& request, Done done);
    // The largest body the route of a request (its head) takes: a paired phone's call audio,
    // else a few KiB.
    qint64 bodyLimit(const HttpRequest& head) const;

    // 2n lower-case hex digits of n random bytes.
    QString hex(int n) const;
    static QString sha256(const QString& text);
    static HttpAnswer json(const QJsonObject& object, int status);
    static HttpAnswer error(int status, const QString& code, const std::optional<QString>& message = {});
    // Equal texts, in a time that does not depend on where they differ.
    static bool sameSecret(const QString& a, const QString& b);
    static QString linkScheme(Flavor flavor);

signals:
    void devicesChanged();
    void codeChanged();

private:
    void load();
    QString shownHost() const;
    QString callsOffProblem() const;
    void pair(const QByteArray& body, Done done);
    void hello(int phone, Done done);
    void callRoute(const HttpRequest& request, int phone, Done done);
    // The index of the phone the bearer names (its last_seen updated), or none.
    std::optional<qsizetype> bearerCheck(const std::optional<QString>& bearer);
    // The paired phone of a bearer token, without marking it seen.
    std::optional<qsizetype> pairedBy(const std::optional<QString>& bearer) const;

    Deps deps_;
    QList<PippetDevice> devices_;
    std::optional<Code> code_;
    QSet<QString> used_;
    double savedSeenAt_ = -1e300;
    QList<Route> lastRoutes_;
};
