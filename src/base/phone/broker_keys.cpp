/*
 * Makes, reads and writes the two private keys. load() is the way in: when nothing is at the path
 * it makes both keys and stores what toJson() gives, otherwise it parses the file through
 * fromJson(). Only the private halves are stored; id() and key() derive the public halves on each
 * call.
 */
#include "base/phone/broker_keys.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/base64url.h"
#include "base/foundation/crypto.h"
#include "base/foundation/strict_json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

std::optional<BrokerKeys> BrokerKeys::fromJson(const QByteArray& bytes)
{
    const auto parsed = foundation::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& o = *parsed;
    const QJsonValue sign = o.value(QLatin1String("sign"));
    const QJsonValue box = o.value(QLatin1String("box"));
    if (!sign.isString() || !box.isString())
        return std::nullopt;
    const auto signBytes = base64url::decode(sign.toString());
    const auto boxBytes = base64url::decode(box.toString());
    // Text that decodes is not enough: 4 characters give 3 bytes, which are no key, so both
    // lengths are checked before the keys are built.
    if (!signBytes || !boxBytes || signBytes->size() != crypto::keyBytes || boxBytes->size() != crypto::keyBytes)
        return std::nullopt;
    return BrokerKeys{*signBytes, *boxBytes};
}

QByteArray BrokerKeys::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("sign"), base64url::encode(sign));
    o.insert(QStringLiteral("box"), base64url::encode(box));
    return foundation::compactJson(o);
}

std::optional<BrokerKeys> BrokerKeys::load(const QString& dir, const std::function<void(const QString&)>& log)
{
    const QString path = QDir(dir).filePath(fileName());
    // exists() follows links and is false for a dangling one. The second test sends such a link to
    // the read below, so it ends as an unreadable file and not as a missing one that gets a new
    // identity.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        const auto sign = crypto::newPrivateKey();
        const auto box = crypto::newPrivateKey();
        if (!sign || !box)
            return std::nullopt;
        BrokerKeys keys{*sign, *box};
        foundation::makePrivateFolders(dir);
        // Secret: 0600 from the moment the file exists, never wider while it is written.
        if (!foundation::writeFileAtomically(path, keys.toJson(), true))
            return std::nullopt;
        if (log)
            log(QStringLiteral("pathwick: made this computer's keys"));
        return keys;
    }
    std::optional<BrokerKeys> keys;
    if (const auto bytes = foundation::readFile(path, foundation::stored::wordLimit))
        keys = fromJson(*bytes);
    if (!keys && log)
        log(QStringLiteral("pathwick: can't read %1; Pathwick stays off").arg(fileName()));
    return keys;
}

QString BrokerKeys::id() const
{
    const auto pub = crypto::ed25519Public(sign);
    // Empty when no public key can be derived, so a caller can't count on the full length.
    return pub ? base64url::encode(*pub) : QString();
}

QString BrokerKeys::key() const
{
    const auto pub = crypto::x25519Public(box);
    return pub ? base64url::encode(*pub) : QString();
}
