/*
 * Wraps OpenSSL's EVP interface as free functions that take byte views and return fresh byte
 * arrays. The curve calls first turn raw keys into EVP_PKEY objects through cryptoPrivate or
 * cryptoPublic, which refuse wrong lengths, and then sign, verify, derive or export. Sealing and
 * opening share one fetched cipher and reuse a context per thread and direction, with key and
 * nonce set again for each message. Objects made for a single call sit in a unique_ptr with the
 * matching free function, so an early return releases them.
 */
#include "base/foundation/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {

// Deleters for unique_ptr: each OpenSSL type must go back through its own free function, not
// delete.
struct CryptoPkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CryptoPkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct CryptoMdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CryptoCipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct CryptoKdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct CryptoKdfCtxFree {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};
using CryptoPkey = std::unique_ptr<EVP_PKEY, CryptoPkeyFree>;

const unsigned char* cryptoBytes(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

CryptoPkey cryptoPrivate(int type, QByteArrayView raw)
{
    // OpenSSL is told keyBytes whatever the view holds, so a shorter view would be read past its
    // end.
    if (raw.size() != keyBytes)
        return nullptr;
    return CryptoPkey(EVP_PKEY_new_raw_private_key(type, nullptr, cryptoBytes(raw), keyBytes));
}

CryptoPkey cryptoPublic(int type, QByteArrayView raw)
{
    if (raw.size() != keyBytes)
        return nullptr;
    return CryptoPkey(EVP_PKEY_new_raw_public_key(type, nullptr, cryptoBytes(raw), keyBytes));
}

// Takes null as well, so a caller can pass on the result of a failed cryptoPrivate and get none.
std::optional<QByteArray> cryptoRawPublic(EVP_PKEY* key)
{
    QByteArray out(keyBytes, '\0');
    // Goes in as the room in `out` and comes back as the bytes written.
    size_t len = keyBytes;
    if (!key || EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &len) != 1
        || len != keyBytes)
        return std::nullopt;
    return out;
}

// The cipher is looked up once: fetching it per call costs more than sealing a small message.
EVP_CIPHER* cryptoChacha()
{
    // Initialised once even when threads race here, then kept for the life of the process. A
    // failed fetch is kept too: chachaSeal and chachaOpen then give none.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}

// One cipher context per thread and direction, set up afresh by each call's init: making and
// freeing one per envelope was a tenth of sealing 64 KiB.
EVP_CIPHER_CTX* cryptoCipherContext(bool encrypt)
{
    // The thread keeps ownership: callers must neither free the pointer nor hand it to another
    // thread.
    thread_local std::unique_ptr<EVP_CIPHER_CTX, CryptoCipherCtxFree> sealing(EVP_CIPHER_CTX_new());
    thread_local std::unique_ptr<EVP_CIPHER_CTX, CryptoCipherCtxFree> opening(EVP_CIPHER_CTX_new());
    return encrypt ? sealing.get() : opening.get();
}

} // namespace

std::optional<QByteArray> randomBytes(int n)
{
    // A count of zero is valid and gives an empty array without asking the generator.
    if (n < 0)
        return std::nullopt;
    QByteArray out(n, '\0');
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        return std::nullopt;
    return out;
}

// The digest is 32 raw bytes, not hex text.
QByteArray sha256(QByteArrayView bytes)
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), reinterpret_cast<unsigned char*>(out.data()), &len,
               EVP_sha256(), nullptr);
    return out;
}

// Any 32 bytes will do for either curve: Ed25519 hashes its seed and X25519 clamps its scalar on
// use, so no value has to be drawn again.
std::optional<QByteArray> newPrivateKey() { return randomBytes(keyBytes); }

std::optional<QByteArray> ed25519Public(QByteArrayView seed)
{
    CryptoPkey key = cryptoPrivate(EVP_PKEY_ED25519, seed);
    return cryptoRawPublic(key.get());
}

std::optional<QByteArray> ed25519Sign(QByteArrayView seed, QByteArrayView message)
{
    CryptoPkey key = cryptoPrivate(EVP_PKEY_ED25519, seed);
    if (!key)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, CryptoMdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest stays null because Ed25519 does its own hashing; the whole message then goes over
    // in one EVP_DigestSign call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    QByteArray sig(signatureBytes, '\0');
    size_t len = signatureBytes;
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, cryptoBytes(message),
                       static_cast<size_t>(message.size()))
            != 1
        || len != signatureBytes)
        return std::nullopt;
    return sig;
}

bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    if (signature.size() != signatureBytes)
        return false;
    CryptoPkey key = cryptoPublic(EVP_PKEY_ED25519, publicKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, CryptoMdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A mismatch gives 0 and other errors may give a negative number, so only an exact 1 counts as
    // valid.
    return EVP_DigestVerify(ctx.get(), cryptoBytes(signature), signatureBytes, cryptoBytes(message),
                            static_cast<size_t>(message.size()))
           == 1;
}

std::optional<QByteArray> x25519Public(QByteArrayView privateKey)
{
    CryptoPkey key = cryptoPrivate(EVP_PKEY_X25519, privateKey);
    return cryptoRawPublic(key.get());
}

// Each side passes its own private key and the other's public key, and both arrive at the same 32
// bytes.
std::optional<QByteArray> x25519Shared(QByteArrayView privateKey, QByteArrayView peerPublic)
{
    CryptoPkey own = cryptoPrivate(EVP_PKEY_X25519, privateKey);
    CryptoPkey peer = cryptoPublic(EVP_PKEY_X25519, peerPublic);
    if (!own || !peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, CryptoPkeyCtxFree> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        return std::nullopt;
    QByteArray out(keyBytes, '\0');
    size_t len = keyBytes;
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len) != 1 || len != keyBytes)
        return std::nullopt;
    // OpenSSL refuses the all-zero secret itself; the check stays so that no build of it can
    // hand one on.
    unsigned char any = 0;
    // Folds all 32 bytes together with no early exit, so the time taken doesn't depend on the
    // secret.
    for (char c : out)
        any |= static_cast<unsigned char>(c);
    if (any == 0)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> hkdfSha256(QByteArrayView secret, QByteArrayView salt, QByteArrayView info, int length)
{
    // HKDF counts its output blocks in a single byte, so SHA-256 yields at most 255 blocks of 32
    // bytes: 8160 passes, 8161 is refused.
    if (length <= 0 || length > 255 * 32)
        return std::nullopt;
    std::unique_ptr<EVP_KDF, CryptoKdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, CryptoKdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    // The parameters hold pointers, not copies, so this array and the caller's views must live
    // until EVP_KDF_derive returns.
    char digest[] = "SHA256";
    // OpenSSL takes the buffers as non-const but only reads them.
    auto octets = [](const char* name, QByteArrayView v) {
        return OSSL_PARAM_construct_octet_string(name, const_cast<char*>(v.data()), static_cast<size_t>(v.size()));
    };
    // An empty salt or info is left out: OpenSSL refuses a parameter without a buffer, and the
    // RFC reads a missing salt as zeros and a missing info as empty.
    OSSL_PARAM params[5];
    // Five slots fit the fullest case: digest, key, salt, info and the end mark. With an empty
    // salt, info takes slot 2 and the end mark slot 3.
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = octets(OSSL_KDF_PARAM_KEY, secret);
    if (!salt.isEmpty())
        params[n++] = octets(OSSL_KDF_PARAM_SALT, salt);
    if (!info.isEmpty())
        params[n++] = octets(OSSL_KDF_PARAM_INFO, info);
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, '\0');
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), static_cast<size_t>(length), params)
        != 1)
        return std::nullopt;
    return out;
}

// The caller must never repeat a nonce under the same key; nothing here keeps track. A 12-byte
// prefix and 100 bytes of plaintext give 128 bytes: prefix at 0, ciphertext at 12, tag at 112. The
// tag covers `aad` and the ciphertext, not the prefix as such.
std::optional<QByteArray> chachaSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                     QByteArrayView plaintext, QByteArrayView prefix)
{
    if (key.size() != keyBytes || nonce.size() != nonceBytes || !cryptoChacha())
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = cryptoCipherContext(true);
    // Clears whatever the thread's last message left in the context, even one that stopped
    // half-way.
    if (!ctx || EVP_EncryptInit_ex2(ctx, cryptoChacha(), cryptoBytes(key), cryptoBytes(nonce), nullptr) != 1)
        return std::nullopt;
    int len = 0;
    // A null output marks the input as associated data, authenticated but not encrypted. It has to
    // go in before the plaintext.
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx, nullptr, &len, cryptoBytes(aad), static_cast<int>(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(prefix.size() + plaintext.size() + tagBytes, Qt::Uninitialized);
    if (!prefix.isEmpty())
        memcpy(out.data(), prefix.data(), static_cast<size_t>(prefix.size()));
    auto* ct = reinterpret_cast<unsigned char*>(out.data() + prefix.size());
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx, ct, &len, cryptoBytes(plaintext), static_cast<int>(plaintext.size())) != 1)
            return std::nullopt;
        written = len;
    }
    // Adds no ciphertext for this cipher but completes the tag, so it must run before the tag is
    // read.
    if (EVP_EncryptFinal_ex(ctx, ct + written, &len) != 1)
        return std::nullopt;
    written += len;
    if (written != plaintext.size() || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, tagBytes, ct + written) != 1)
        return std::nullopt;
    return out;
}

// Expects ciphertext and tag alone: a prefix given to chachaSeal must be cut off first.
std::optional<QByteArray> chachaOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                     QByteArrayView sealed)
{
    // Exactly 16 bytes is a sealed empty message; anything shorter has no room for a tag, and `n`
    // would go negative.
    if (key.size() != keyBytes || nonce.size() != nonceBytes || sealed.size() < tagBytes || !cryptoChacha())
        return std::nullopt;
    const qsizetype n = sealed.size() - tagBytes;
    EVP_CIPHER_CTX* ctx = cryptoCipherContext(false);
    if (!ctx || EVP_DecryptInit_ex2(ctx, cryptoChacha(), cryptoBytes(key), cryptoBytes(nonce), nullptr) != 1)
        return std::nullopt;
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx, nullptr, &len, cryptoBytes(aad), static_cast<int>(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(n, Qt::Uninitialized);
    int written = 0;
    if (n > 0) {
        if (EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, cryptoBytes(sealed),
                              static_cast<int>(n))
            != 1)
            return std::nullopt;
        written = len;
    }
    // The expected tag must be in place before the final call, which compares it with the computed
    // one.
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, tagBytes, const_cast<char*>(sealed.data() + n)) != 1)
        return std::nullopt;
    // Until this succeeds the decrypted bytes are unauthenticated, so on a mismatch they are wiped
    // before the buffer is freed.
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &len) != 1) {
        OPENSSL_cleanse(out.data(), static_cast<size_t>(out.size()));
        return std::nullopt;
    }
    return out;
}

} // namespace crypto
