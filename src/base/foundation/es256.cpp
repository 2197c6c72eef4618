/*
 * Signs and verifies with P-256 keys, converting between the raw 64-byte signature and the DER
 * form that OpenSSL's EVP calls use. fromPem is the way in for a private key and checks its curve,
 * so sign and publicPem can rely on it. verify needs no Es256Key: it parses the public PEM on each
 * call and applies the same curve check.
 */
#include "base/foundation/es256.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace crypto {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct SigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The BIO reads the caller's bytes in place, so they must outlive it.
Bio memoryOf(QByteArrayView bytes) { return Bio(BIO_new_mem_buf(bytes.data(), int(bytes.size()))); }

// One curve goes by several names: prime256v1, P-256 and secp256r1 are the same group, so each is
// accepted.
bool onP256(EVP_PKEY* key)
{
    if (!key || !EVP_PKEY_is_a(key, "EC"))
        return false;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1)
        return false;
    const QByteArrayView name(group, qsizetype(length));
    return name == "prime256v1" || name == "P-256" || name == "secp256r1";
}

} // namespace

// Keeps OpenSSL types out of the header. Copies of an Es256Key share this one object, freed with
// the last of them.
struct Es256Key::Key {
    Pkey pkey;
};

std::optional<Es256Key> Es256Key::fromPem(QByteArrayView pem, QString* error)
{
    const auto fail = [error](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    Bio in = memoryOf(pem);
    if (!in)
        return fail("The key could not be read.");
    // No pass phrase is ever asked for: an encrypted key simply fails.
    Pkey key(PEM_read_bio_PrivateKey(
        in.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
    if (!key)
        return fail("The key file doesn't hold a private key in PEM form.");
    if (!onP256(key.get()))
        return fail("The key file's key isn't a P-256 elliptic-curve key.");
    return Es256Key(std::make_shared<Key>(Key{std::move(key)}));
}

std::optional<QByteArray> Es256Key::sign(QByteArrayView message) const
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    size_t length = 0;
    // The call with a null output only asks for the largest DER size; the second one signs and
    // sets `length` to the bytes really written, which may be fewer.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key_->pkey.get()) != 1
        || EVP_DigestSign(md.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                          size_t(message.size()))
               != 1)
        return std::nullopt;
    QByteArray der(qsizetype(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (EVP_DigestSign(md.get(), out, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       size_t(message.size()))
        != 1)
        return std::nullopt;
    // d2i moves the pointer it is given, so it gets a copy.
    const unsigned char* p = out;
    std::unique_ptr<ECDSA_SIG, SigFree> sig(d2i_ECDSA_SIG(nullptr, &p, long(length)));
    if (!sig)
        return std::nullopt;
    QByteArray raw(es256SignatureBytes, '\0');
    auto* r = reinterpret_cast<unsigned char*>(raw.data());
    // Pads on the left with zeros: an r that fits in 31 bytes still fills 32, which keeps s at
    // offset 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), r, 32) != 32
        || BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), r + 32, 32) != 32)
        return std::nullopt;
    return raw;
}

QByteArray Es256Key::publicPem() const
{
    Bio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PUBKEY(out.get(), key_->pkey.get()) != 1)
        return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    // `data` points into the BIO's own memory, so it is copied before `out` is freed.
    return QByteArray(data, qsizetype(n));
}

bool Es256Key::verify(QByteArrayView publicPem, QByteArrayView message, QByteArrayView signature)
{
    if (signature.size() != es256SignatureBytes)
        return false;
    Bio in = memoryOf(publicPem);
    Pkey key(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!onP256(key.get()))
        return false;
    std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
    const auto* raw = reinterpret_cast<const unsigned char*>(signature.data());
    BIGNUM* r = BN_bin2bn(raw, 32, nullptr);
    BIGNUM* s = BN_bin2bn(raw + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of both numbers only when it succeeds. On this path they are
    // still ours to free, and BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    // Starting from null makes i2d allocate the buffer, which is why OPENSSL_free releases it
    // below.
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLength <= 0)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    const bool ok = md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
                    && EVP_DigestVerify(md.get(), der, size_t(derLength),
                                        reinterpret_cast<const unsigned char*>(message.data()), size_t(message.size()))
                           == 1;
    OPENSSL_free(der);
    return ok;
}

} // namespace crypto
