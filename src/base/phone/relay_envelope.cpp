/*
 * Protects messages between two relay ends and frames their content. A sender joins head and body,
 * then seals them under a key derived with sealSalt(); the receiver derives the same key with
 * openSalt(), opens the envelope and splits it. Each end names itself as self, so the opening side
 * swaps the two identities to arrive at the sender's bytes.
 */
#include "base/phone/relay_envelope.h"

#include "base/foundation/base64url.h"
#include "base/foundation/crypto.h"
#include "base/foundation/strict_json.h"

namespace RelayEnvelope {

namespace {

struct EnvelopeBytes {
    QByteArray self, peer, id;
};

std::optional<EnvelopeBytes> envelopeDecode(const Ends& ends, const QString& id)
{
    auto self = base64url::decode(ends.self);
    auto peer = base64url::decode(ends.peer);
    auto idBytes = base64url::decode(id);
    if (!self || !peer || !idBytes)
        return std::nullopt;
    return EnvelopeBytes{*self, *peer, *idBytes};
}

} // namespace

QByteArray loginProof(const QString& host, const QByteArray& nonce)
{
    // The size less one drops the label's terminating zero, which would otherwise become part of
    // the proof.
    QByteArray proof(loginLabel, sizeof(loginLabel) - 1);
    proof += host.toUtf8();
    proof += '\n';
    proof += nonce;
    return proof;
}

std::optional<QByteArray> key(const QByteArray& box, const QString& peerKey, QByteArrayView salt)
{
    const auto peer = base64url::decode(peerKey);
    if (!peer || peer->size() != crypto::keyBytes || box.size() != crypto::keyBytes)
        return std::nullopt;
    const auto shared = crypto::x25519Shared(box, *peer);
    if (!shared)
        return std::nullopt;
    // The salt holds both identities in sending order, so the same pair of ends derives a
    // different key for each direction.
    return crypto::hkdfSha256(*shared, salt, QByteArrayView(envelopeLabel, sizeof(envelopeLabel) - 1),
                              crypto::keyBytes);
}

std::optional<QByteArray> sealSalt(const Ends& ends)
{
    auto self = base64url::decode(ends.self);
    auto peer = base64url::decode(ends.peer);
    if (!self || !peer)
        return std::nullopt;
    return *self + *peer;
}

std::optional<QByteArray> openSalt(const Ends& ends) { return sealSalt({ends.peer, ends.self}); }

std::optional<QByteArray> seal(QByteArrayView plaintext, const Ends& ends, const QByteArray& key, const QString& id)
{
    const auto b = envelopeDecode(ends, id);
    // Each message needs a fresh nonce, since repeating one under the same key breaks the cipher's
    // protection.
    const auto nonce = crypto::randomBytes(crypto::nonceBytes);
    if (!b || !nonce)
        return std::nullopt;
    // Receiver, sender and id are authenticated but not encrypted, so an envelope opened under
    // another id fails. The nonce goes in front of the output, where open() reads it.
    return crypto::chachaSeal(key, *nonce, b->peer + b->self + b->id, plaintext, *nonce);
}

std::optional<QByteArray> open(QByteArrayView envelope, const Ends& ends, const QByteArray& key, const QString& id)
{
    const auto b = envelopeDecode(ends, id);
    // An empty plaintext still makes a nonce and a tag; anything shorter would put the slices
    // below out of range.
    if (!b || envelope.size() < crypto::nonceBytes + crypto::tagBytes)
        return std::nullopt;
    return crypto::chachaOpen(key, envelope.first(crypto::nonceBytes), b->self + b->peer + b->id,
                              envelope.sliced(crypto::nonceBytes));
}

std::optional<QByteArray> join(const QJsonObject& head, QByteArrayView body)
{
    const QByteArray h = foundation::compactJson(head);
    // Even an empty object takes two characters, so no bytes means the head could not be written.
    if (h.isEmpty())
        return std::nullopt;
    QByteArray out;
    out.reserve(4 + h.size() + body.size());
    // The head's length goes first, highest byte first: 300 bytes give 00 00 01 2C.
    const quint32 n = static_cast<quint32>(h.size());
    out.append(static_cast<char>(n >> 24));
    out.append(static_cast<char>((n >> 16) & 0xff));
    out.append(static_cast<char>((n >> 8) & 0xff));
    out.append(static_cast<char>(n & 0xff));
    out.append(h);
    out.append(body.data(), body.size());
    return out;
}

std::optional<Content> split(const QByteArray& plaintext)
{
    if (plaintext.size() < 4)
        return std::nullopt;
    // Going through unsigned char stops a byte such as 0xFF from turning negative. With 64 bits, 4
    // + n cannot wrap, even for the largest length.
    const auto u = [&](int i) { return static_cast<quint64>(static_cast<unsigned char>(plaintext[i])); };
    const quint64 n = (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
    if (static_cast<quint64>(plaintext.size()) < 4 + n)
        return std::nullopt;
    const auto head = foundation::parseObject(plaintext.mid(4, static_cast<qsizetype>(n)));
    if (!head)
        return std::nullopt;
    // A plaintext of exactly 4 + n bytes is valid and gives an empty body.
    return Content{*head, plaintext.mid(4 + static_cast<qsizetype>(n))};
}

} // namespace RelayEnvelope
