/*
 * Sends VoIP pushes to Apple's push service, one POST for each push, authorised by a provider
 * token made from a key file on disk. A push enters through send(), which checks the address,
 * takes a token from token(), posts the payload and has answerFor() turn the reply into an Answer.
 * token() relies on keyFile() for the file and makeJWT() for the text, and keeps its last result
 * in jwt_, which later pushes share until it ages out or another file is in use. Problems found
 * before the request leaves reach the caller by the same callback as a reply.
 */
#include "base/phone/apns.h"

#include "base/foundation/base64url.h"
#include "base/foundation/clock.h"
#include "base/foundation/es256.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/wired.h"
#include "base/phone/phone_settings.h"
#include "base/shell/flavor.h"
#include "base/shell/zephle.h"
#include "platform/later.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <openssl/crypto.h>

namespace {

// Used twice: keyFile() finds the key by this prefix, and token() cuts it off the name to get the
// key id.
const QString kPrefix = QStringLiteral("AuthKey_");

// An empty token fails too: the path would end at its last slash and name no device.
bool isHexToken(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// The key's text, wiped from memory once it has been parsed: it is the user's signing secret.
struct KeyText {
    QByteArray bytes;
    ~KeyText()
    {
        // A plain fill just before the memory is freed may be optimised away; OPENSSL_cleanse is
        // not. data() detaches a shared QByteArray, so the wipe reaches the real bytes only while
        // no other copy shares them: don't copy the text out of here.
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

} // namespace

APNs::APNs(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.baseUrl)
        deps_.baseUrl = [] { return QString(); };
    if (!deps_.issuer)
        deps_.issuer = [] { return QString(); };
    network_ = new QNetworkAccessManager(this);
}

APNs::~APNs() = default;

QString APNs::defaultDir()
{
    const QString own = qEnvironmentVariable("ZEPHLE_APNS_DIR");
    return own.isEmpty() ? Zephle::home() + QStringLiteral("/apns") : own;
}

QString APNs::topicFor(bool lumora)
{
    return lumora ? QStringLiteral("com.ferngate.pippet.voip") : QStringLiteral("com.corvane.pippet.voip");
}

APNs& APNs::shared()
{
    static APNs* instance = wired::make<APNs*>("APNs");
    return *instance;
}

// The folder is listed anew on each call, so a key added or removed while the app runs counts from
// the next push.
std::optional<QString> APNs::keyFile() const
{
    const QDir folder(deps_.dir);
    if (!folder.exists())
        return std::nullopt;
    QStringList names;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(kPrefix) && QFileInfo(name).suffix() == QLatin1String("p8"))
            names << name;
    if (names.isEmpty())
        return std::nullopt;
    // Sorting makes the choice the same on each call: of AuthKey_A1.p8 and AuthKey_B2.p8 the first
    // is used.
    std::sort(names.begin(), names.end());
    return folder.filePath(names.first());
}

QString APNs::missingKeyText() const
{
    QString shown = deps_.dir;
    // Replacing an empty string would put "~" between all the characters of the path.
    if (!deps_.homeFolder.isEmpty())
        shown.replace(deps_.homeFolder, QStringLiteral("~"));
    return QStringLiteral("Needs the APNs key: put AuthKey_<KEYID>.p8 in ") + shown;
}

std::optional<QString> APNs::makeJWT(const QString& keyID, const crypto::Es256Key& key, const QDateTime& at,
                                     const QString& issuer)
{
    // Sorted keys and no white space: QJsonObject keeps its keys in order.
    const QByteArray header = foundation::compactJson(
        QJsonObject{{QStringLiteral("alg"), QStringLiteral("ES256")}, {QStringLiteral("kid"), keyID}});
    const QByteArray claims = foundation::compactJson(
        QJsonObject{{QStringLiteral("iat"), qint64(at.toSecsSinceEpoch())}, {QStringLiteral("iss"), issuer}});
    // The signature covers exactly this text, dot included, so the same string must be both signed
    // and sent.
    const QString signing = base64url::encode(header) + u'.' + base64url::encode(claims);
    const auto signature = key.sign(signing.toUtf8());
    if (!signature)
        return std::nullopt;
    return signing + u'.' + base64url::encode(*signature);
}

APNs::Token APNs::token()
{
    const auto file = keyFile();
    if (!file)
        return {std::nullopt, missingKeyText()};
    const qint64 now = deps_.clock->nowMs();
    // The file is looked up before the cache is asked, so a removed key stops pushes even while a
    // token is still young. Age is in milliseconds: at 2,399,999 the token is reused, at 2,400,000
    // a new one is made.
    if (jwt_ && jwt_->file == *file && now - jwt_->atMs < tokenLifetimeSeconds * 1000)
        return {jwt_->value, {}};

    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("The APNs key can't be read: ") + f.errorString()};
    KeyText text;
    // A push key is a few hundred bytes; a bigger file is not one.
    text.bytes = f.read(64 << 10);
    f.close();
    QString why;
    const auto key = crypto::Es256Key::fromPem(text.bytes, &why);
    if (!key)
        return {std::nullopt, why};
    // "AuthKey_AB12.p8" gives the base name "AuthKey_AB12", and dropping the 8 characters of the
    // prefix leaves the key id "AB12".
    const QString name = QFileInfo(*file).completeBaseName();
    const auto made = makeJWT(name.mid(kPrefix.size()), *key, QDateTime::fromMSecsSinceEpoch(now), deps_.issuer());
    if (!made)
        return {std::nullopt, QStringLiteral("The provider token could not be signed.")};
    // Only a signed token is kept; after a failure the next call reads the key file again.
    jwt_ = Cached{*made, now, *file};
    return {made, {}};
}

QString APNs::baseFor(const QString& override, const QString& environment)
{
    QString base
        = override.isEmpty() ? (environment == QLatin1String("production") ? production : development) : override;
    // send() appends a path that starts with a slash, so all trailing ones go: an override ending
    // in "//" loses both.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

APNs::Answer APNs::answerFor(int status, const QByteArray& body)
{
    if (status == 200)
        return {true, std::nullopt, false};
    QString reason = QStringLiteral("HTTP ") + QString::number(status);
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject() && doc.object().value(QLatin1String("reason")).isString())
        reason = doc.object().value(QLatin1String("reason")).toString();
    // `dead` is kept for refusals that concern the device token itself. A 410 counts whatever its
    // body says, while a 500 without a readable body gives the reason "HTTP 500" and leaves the
    // token in use.
    const bool dead = status == 410 || reason == QLatin1String("BadDeviceToken")
                      || reason == QLatin1String("Unregistered") || reason == QLatin1String("DeviceTokenNotForTopic");
    return {false, reason, dead};
}

void APNs::send(const QJsonObject& payload, const QString& deviceToken, const QString& environment, QObject* context,
                Done done)
{
    const QPointer<QObject> alive(context);
    // A null context means the caller set no lifetime, so the answer is passed on regardless. The
    // raw pointer is only compared with null; whether the object still exists is asked of the
    // QPointer.
    const auto finish = [alive, context, done](Answer a) {
        if (context && !alive)
            return;
        done(a);
    };
    const QString base = baseFor(deps_.baseUrl(), environment);
    // The token goes into the path: anything but hex digits could reach another path there.
    const QUrl url(base + QStringLiteral("/3/device/") + deviceToken, QUrl::StrictMode);
    if (!isHexToken(deviceToken) || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        // Put off to a later turn, so that `done` doesn't run inside send() while the caller is
        // still in the middle of its own work.
        platform::later([finish] { finish({false, QStringLiteral("bad token"), true}); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(deps_.timeoutMs));
    // The push service speaks HTTP/2 alone; it is agreed in the TLS handshake.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    if (!deps_.authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(deps_.authorities);
        request.setSslConfiguration(tls);
    }
    const Token provider = token();
    if (!provider.value) {
        // The fault is with the key on this computer, so the phone's token isn't reported dead.
        platform::later([finish, why = provider.problem] { finish({false, why, false}); });
        return;
    }
    request.setRawHeader("authorization", "bearer " + provider.value->toUtf8());
    request.setRawHeader("apns-topic", deps_.topic.toUtf8());
    request.setRawHeader("apns-push-type", "voip");
    request.setRawHeader("apns-priority", "10");
    // Zero tells the service to try delivery once and not store the push: a call that rings late
    // is of no use.
    request.setRawHeader("apns-expiration", "0");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_->post(request, foundation::compactJson(payload));
    connect(reply, &QNetworkReply::finished, this, [reply, finish] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt reports an error for HTTP refusals such as 400 or 410 as well, so the status decides
        // here, not error(): with a status the body can still give the reason.
        if (!status.isValid()) {
            // Qt's own texts for a transfer that never got an answer; they name no secret.
            finish({false,
                    reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("The request timed out.")
                                                                            : reply->errorString(),
                    false});
            return;
        }
        finish(answerFor(status.toInt(), status.toInt() == 200 ? QByteArray() : reply->readAll()));
    });
}
