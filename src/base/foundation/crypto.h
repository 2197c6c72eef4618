#pragma once
// The few cryptographic primitives the phone link needs, over OpenSSL's libcrypto: Ed25519
// signatures (RFC 8032), X25519 key agreement (RFC 7748), HKDF with SHA-256 (RFC 5869),
// ChaCha20-Poly1305 sealing (RFC 8439), SHA-256 and the system's secure random bytes. Keys are
// their raw 32 bytes. A call that cannot do its work gives none, never a partial result.
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace crypto {

inline constexpr int keyBytes = 32;
inline constexpr int signatureBytes = 64;
inline constexpr int nonceBytes = 12;
inline constexpr int tagBytes = 16;

// `n` bytes from the system's secure generator; none when it cannot give them.
std::optional<QByteArray> randomBytes(int n);
QByteArray sha256(QByteArrayView bytes);

// A new private key (Ed25519 seed or X25519 scalar): 32 secure random bytes.
std::optional<QByteArray> newPrivateKey();

std::optional<QByteArray> ed25519Public(QByteArrayView seed);
std::optional<QByteArray> ed25519Sign(QByteArrayView seed, QByteArrayView message);
bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

std::optional<QByteArray> x25519Public(QByteArrayView privateKey);
// The shared secret; none for a key of the wrong length or a peer key of small order, whose
// secret comes out all zero and so would be known to anyone.
std::optional<QByteArray> x25519Shared(QByteArrayView privateKey, QByteArrayView peerPublic);

std::optional<QByteArray> hkdfSha256(QByteArrayView secret, QByteArrayView salt, QByteArrayView info, int length);

// `prefix` followed by the ciphertext and the 16-byte tag; the prefix lets a caller put the
// nonce in front without copying the sealed bytes again.
std::optional<QByteArray> chachaSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                     QByteArrayView plaintext, QByteArrayView prefix = {});
// The plaintext of ciphertext-and-tag; none when the tag does not match.
std::optional<QByteArray> chachaOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                     QByteArrayView sealed);

} // namespace crypto
