#pragma once
// VoIP pushes to the paired phones through Apple's push service, with token-based provider
// authentication: a provider token (a JSON Web Token signed ES256 with the user's own push key,
// "AuthKey_<key id>.p8" in the key folder) goes with each POST to "/3/device/<token>", over
// HTTP/2 with TLS. One token serves every push for 40 minutes; it is made anew after that, or
// at once when another key file is in use.
//
// The key file is the user's: it is read when a token is made and kept nowhere else (not in
// memory between tokens, never copied, never logged). Nothing here creates, moves or deletes it.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
namespace crypto {
class Es256Key;
}
namespace foundation {
class Clock;
}

class APNs : public QObject {
    Q_OBJECT
public:
    // What one push came to; `dead` says the phone's push token will never work again.
    struct Answer {
        bool ok = false;
        std::optional<QString> reason;
        bool dead = false;
        bool operator==(const Answer&) const = default;
    };
    using Done = std::function<void(Answer)>;

    struct Deps {
        QString dir;        // the key folder
        QString homeFolder; // shown as "~" in the messages
        QString topic;
        // The push service's address in place of Apple's endpoints; empty: chosen by environment.
        std::function<QString()> baseUrl;
        std::function<QString()> issuer; // the developer account's identifier
        const foundation::Clock* clock = nullptr;
        // Trusted beside the system's authorities (a test's own).
        QList<QSslCertificate> authorities;
        qint64 timeoutMs = 15'000;
    };
    explicit APNs(Deps deps, QObject* parent = nullptr);
    ~APNs() override;
    // Over the running app: ZEPHLE_APNS_DIR, else "apns" in the data home.
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static APNs& shared();
    static QString defaultDir();
    static QString topicFor(bool lumora);

    static constexpr qint64 tokenLifetimeSeconds = 2400;
    static inline const QString production = QStringLiteral("https://api.push.apple.com");
    static inline const QString development = QStringLiteral("https://api.sandbox.push.apple.com");

    // The key file in use: the first "AuthKey_*.p8" of the folder by name; none without one.
    std::optional<QString> keyFile() const;
    const QString& dir() const { return deps_.dir; }
    const QString& topic() const { return deps_.topic; }
    // "Needs the APNs key: put AuthKey_<KEYID>.p8 in <folder>", the home shown as "~".
    QString missingKeyText() const;

    // The provider token, from the cache while it is young enough; else why there is none.
    struct Token {
        std::optional<QString> value;
        QString problem;
    };
    Token token();
    // A provider token: "<header>.<claims>.<signature>", each part base64url.
    static std::optional<QString> makeJWT(const QString& keyID, const crypto::Es256Key& key, const QDateTime& at,
                                          const QString& issuer);

    // Sends one push; `done` runs once, on a later turn, and never when `context` is gone.
    void send(const QJsonObject& payload, const QString& deviceToken, const QString& environment, QObject* context,
              Done done);

    // Where a push for that environment goes: `override` when given, else Apple's production
    // endpoint for "production" and its development one for any other text.
    static QString baseFor(const QString& override, const QString& environment);
    // The answer for a reply's status and body, as the service's refusals read.
    static Answer answerFor(int status, const QByteArray& body);

private:
    struct Cached {
        QString value;
        qint64 atMs = 0;
        QString file;
    };
    Deps deps_;
    std::optional<Cached> jwt_;
    QNetworkAccessManager* network_ = nullptr;
};
