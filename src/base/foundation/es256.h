#pragma once
// ES256 signing: ECDSA on P-256 with SHA-256 over libcrypto, the signature in its raw form (r
// then s, 32 bytes each, big-endian) as JSON Web Tokens carry it, not the DER form OpenSSL makes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

namespace crypto {

inline constexpr int es256SignatureBytes = 64;

class Es256Key {
public:
    // A P-256 private key from its PEM text (PKCS #8 or SEC 1); none, with `error` set to a
    // sentence for the user, when the text is not one. The text is not kept.
    static std::optional<Es256Key> fromPem(QByteArrayView pem, QString* error = nullptr);

    // The raw 64-byte signature of `message`; none when libcrypto fails.
    std::optional<QByteArray> sign(QByteArrayView message) const;
    // The public half as PEM (SubjectPublicKeyInfo).
    QByteArray publicPem() const;

    // Whether `signature` (raw r || s) signs `message` for the public key in `publicPem`.
    static bool verify(QByteArrayView publicPem, QByteArrayView message, QByteArrayView signature);

private:
    struct Key;
    explicit Es256Key(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

} // namespace crypto
