// Sealing and opening the relay's envelopes of 64 KiB and 256 KiB, beside OpenSSL's own
// ChaCha20-Poly1305 figure on the same machine in the same run (`openssl speed -evp
// chacha20-poly1305`), which is the most our sealing can reach. The envelopes use the key of
// their direction as the relay client keeps it (made once per phone); the first envelope to a
// phone also pays the key agreement, printed apart.
// Run: build/benchmarks/bench_relay_envelope_bench [rounds]
#include "base/phone/relay_envelope.h"
#include "base/foundation/base64url.h"
#include "base/foundation/crypto.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double relayMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// OpenSSL's rate for one block size, in MB/s (10^6 bytes); 0 when it cannot be read.
double opensslRate(int bytes)
{
    QProcess p;
    p.start("openssl", {"speed", "-evp", "chacha20-poly1305", "-bytes", QString::number(bytes), "-seconds", "2"});
    if (!p.waitForFinished(60'000))
        return 0;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m
        = QRegularExpression(R"(ChaCha20-Poly1305\s+([0-9.]+)k)", QRegularExpression::CaseInsensitiveOption).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() / 1000.0 : 0;
}

// What OpenSSL's own loop does, in this process between our rounds so that both see the same
// load: one context, one output buffer, a new nonce each time.
double rawRate(const QByteArray& key, const QByteArray& plain, int count)
{
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, '\0');
    unsigned char nonce[12] = {};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        nonce[0] = static_cast<unsigned char>(i);
        int len = 0;
        EVP_EncryptInit_ex2(ctx, cipher, reinterpret_cast<const unsigned char*>(key.data()), nonce, nullptr);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size());
    }
    const double rate = double(plain.size()) * count / (t.nsecsElapsed() / 1e9) / 1e6;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    const QByteArray macBox = *crypto::newPrivateKey(), phoneBox = *crypto::newPrivateKey();
    const RelayEnvelope::Ends ends{base64url::encode(*crypto::ed25519Public(*crypto::newPrivateKey())),
                                   base64url::encode(*crypto::ed25519Public(*crypto::newPrivateKey()))};
    const QString phoneKey = base64url::encode(*crypto::x25519Public(phoneBox));
    const QString id = base64url::encode(*crypto::randomBytes(16));
    const QByteArray sealKey = *RelayEnvelope::key(macBox, phoneKey, *RelayEnvelope::sealSalt(ends));
    // Opened as if it came back from the phone: the same key for this measure's purpose.
    const RelayEnvelope::Ends back{ends.self, ends.self};

    std::printf("relay envelopes, median of %d rounds (MB/s = 10^6 bytes per second)\n", rounds);
    for (const int size : {64 * 1024, 256 * 1024}) {
        const QByteArray plain(size, 'p');
        const int perRound = std::max(50, (64 << 20) / size);
        std::vector<double> seal, open, raw, sealShare, openShare;
        QByteArray envelope;
        for (int r = 0; r < rounds; ++r) {
            raw.push_back(rawRate(sealKey, plain, perRound));
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < perRound; ++i)
                envelope = *RelayEnvelope::seal(plain, back, sealKey, id);
            seal.push_back(double(size) * perRound / (t.nsecsElapsed() / 1e9) / 1e6);
            t.start();
            for (int i = 0; i < perRound; ++i)
                if (!RelayEnvelope::open(envelope, back, sealKey, id))
                    return 1;
            open.push_back(double(size) * perRound / (t.nsecsElapsed() / 1e9) / 1e6);
            sealShare.push_back(100 * seal.back() / raw.back());
            openShare.push_back(100 * open.back() / raw.back());
        }
        std::vector<double> first;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            const QByteArray k = *RelayEnvelope::key(macBox, phoneKey, *RelayEnvelope::sealSalt(ends));
            envelope = *RelayEnvelope::seal(plain, ends, k, id);
            first.push_back(t.nsecsElapsed() / 1e3);
        }
        const double openssl = opensslRate(size);
        const double sealRate = relayMedian(seal), openRate = relayMedian(open);
        std::printf("%4d KiB  seal %6.0f MB/s  open %6.0f MB/s | openssl speed %6.0f MB/s: seal %5.1f %%, open %5.1f %%"
                    " | OpenSSL's loop in this process %6.0f MB/s: seal %5.1f %%, open %5.1f %%"
                    " | first envelope to a phone %6.1f us\n",
                    size / 1024, sealRate, openRate, openssl, openssl > 0 ? 100 * sealRate / openssl : 0,
                    openssl > 0 ? 100 * openRate / openssl : 0, relayMedian(raw), relayMedian(sealShare),
                    relayMedian(openShare), relayMedian(first));
    }
    return 0;
}
