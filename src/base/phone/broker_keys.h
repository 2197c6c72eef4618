#pragma once
// This machine's two relay key pairs: the signing pair that logs in to the relay and the
// key-agreement pair that seals envelopes with the phones. They live in pathwick-keys.json in
// the phone-link folder, {"sign", "box"} each the base64url of the 32 raw private bytes, the file
// private (0600) from the moment it exists. A damaged file is never replaced: the machine keeps
// its identity once the file is mended, and the relay stays off until then.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct BrokerKeys {
    QByteArray sign; // Ed25519 seed
    QByteArray box;  // X25519 private key

    static QString fileName() { return QStringLiteral("pathwick-keys.json"); }
    // The file in `dir`; a missing file gets new keys, saved (with the folder) before they are
    // given. None when the file does not read as keys, or new ones could not be saved.
    static std::optional<BrokerKeys> load(const QString& dir, const std::function<void(const QString&)>& log);
    // From the file's bytes; none unless both members are strings of 32 base64url bytes.
    static std::optional<BrokerKeys> fromJson(const QByteArray& bytes);
    QByteArray toJson() const;

    // The relay identity (base64url of the Ed25519 public key) and the envelope key (of the
    // X25519 public key), 43 characters each.
    QString id() const;
    QString key() const;
};
