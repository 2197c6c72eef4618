#pragma once
// The sealed envelope the phone and this machine exchange through the relay, which cannot open
// it. The key of one direction is HKDF-SHA256 over the X25519 secret of the two ends, salted
// with the sender's identity bytes then the receiver's, with the envelope label as info; the
// envelope is a fresh 12-byte nonce, the ChaCha20-Poly1305 ciphertext and its tag, sealed over
// the receiver's identity bytes, the sender's and the message id's. Inside, a 4-byte big-endian
// head length, a JSON head and the body.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace RelayEnvelope {

// Constants of the protocol, shared with the relay and the phone app.
inline constexpr char loginLabel[] = "pathwick-mac-login/1\n";
inline constexpr char envelopeLabel[] = "pathwick-envelope-key/1";
static_assert(sizeof(loginLabel) - 1 == 21 && sizeof(envelopeLabel) - 1 == 23);

// The bytes the login signs: the label, the relay's host text, a line feed, the nonce.
QByteArray loginProof(const QString& host, const QByteArray& nonce);

// The key of one direction, from this machine's X25519 private key and the peer's public key
// as base64url text; none when the text does not decode to a usable key.
std::optional<QByteArray> key(const QByteArray& box, const QString& peerKey, QByteArrayView salt);

struct Ends {
    QString self; // this machine's relay identity
    QString peer; // the phone's
};
// The salts of the two directions: the sender's identity bytes, then the receiver's.
std::optional<QByteArray> sealSalt(const Ends& ends);
std::optional<QByteArray> openSalt(const Ends& ends);
// An envelope from us to the peer under message id `id`, with the key of that direction (made
// with sealSalt); none when an identity or the id does not decode.
std::optional<QByteArray> seal(QByteArrayView plaintext, const Ends& ends, const QByteArray& key, const QString& id);
// The plaintext of an envelope from the peer, with the key of its direction (openSalt); none when
// anything does not decode or the tag does not match.
std::optional<QByteArray> open(QByteArrayView envelope, const Ends& ends, const QByteArray& key, const QString& id);

struct Content {
    QJsonObject head;
    QByteArray body;
};
// The head (written compactly) and the body as one plaintext; none when the head does not
// serialize.
std::optional<QByteArray> join(const QJsonObject& head, QByteArrayView body);
std::optional<Content> split(const QByteArray& plaintext);

} // namespace RelayEnvelope
