/*
 * Checks the crypto functions against published RFC vectors, then against inputs that must be
 * refused. Functions that can fail return a value that tests false on failure, so a wrong key
 * length or a broken tag is seen as an empty result. Most negative cases change a single bit or
 * byte of a vector that has just passed, which pins the refusal on that change.
 */
#include "base/foundation/crypto.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// fromHex skips characters that are not hex digits instead of reporting them, so a typing mistake
// in a vector shows up as a mismatch.
QByteArray cryptoHex(const char* text) { return QByteArray::fromHex(text); }

// All fields are hex text, two digits to a byte: 64 digits for the seed and public key, 128 for
// the signature. The message may be empty.
struct SignatureVector {
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
};

// RFC 8032, section 7.1, tests 1 to 3.
const SignatureVector ed25519Vectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
     "24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
     "eeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
     "8dc027beceea1ec40a"},
};

TEST(Crypto, Ed25519SignsAndVerifiesTheRfcVectors)
{
    // Ed25519 signatures are deterministic, so signing can be compared byte for byte with the
    // vector and not just verified.
    for (const auto& v : ed25519Vectors) {
        SCOPED_TRACE(v.seed);
        EXPECT_EQ(crypto::ed25519Public(cryptoHex(v.seed)), cryptoHex(v.publicKey));
        EXPECT_EQ(crypto::ed25519Sign(cryptoHex(v.seed), cryptoHex(v.message)), cryptoHex(v.signature));
        EXPECT_TRUE(crypto::ed25519Verify(cryptoHex(v.publicKey), cryptoHex(v.message), cryptoHex(v.signature)));
        QByteArray bent = cryptoHex(v.signature);
        // Flips the lowest bit of one byte in the first half of the signature. The cast is needed
        // because the xor is computed as int.
        bent[10] = static_cast<char>(bent[10] ^ 1);
        EXPECT_FALSE(crypto::ed25519Verify(cryptoHex(v.publicKey), cryptoHex(v.message), bent));
        EXPECT_FALSE(crypto::ed25519Verify(cryptoHex(v.publicKey), QByteArray("other"), cryptoHex(v.signature)));
    }
    // 31 and 33 bytes lie on either side of the required 32: a short seed is not padded and a long
    // one is not cut.
    EXPECT_FALSE(crypto::ed25519Sign(QByteArray(31, 'a'), "m"));
    EXPECT_FALSE(crypto::ed25519Public(QByteArray(33, 'a')));
}

TEST(Crypto, X25519AgreesAsTheRfcSays)
{
    // RFC 7748, section 6.1.
    const QByteArray alice = cryptoHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bob = cryptoHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray alicePublic = cryptoHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const QByteArray bobPublic = cryptoHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = cryptoHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(crypto::x25519Public(alice), alicePublic);
    EXPECT_EQ(crypto::x25519Public(bob), bobPublic);
    // Each side combines its own private key with the other's public key, and both must arrive at
    // the same secret.
    EXPECT_EQ(crypto::x25519Shared(alice, bobPublic), shared);
    EXPECT_EQ(crypto::x25519Shared(bob, alicePublic), shared);
    // Section 5.2, the first single-step vector.
    EXPECT_EQ(crypto::x25519Shared(cryptoHex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                                   cryptoHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c")),
              cryptoHex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));
}

TEST(Crypto, X25519RefusesAPeerKeyThatGivesTheAllZeroSecret)
{
    const QByteArray alice = cryptoHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    QByteArray one(32, '\0');
    // X25519 reads the coordinate with its lowest byte first, so setting byte 0 gives u = 1.
    one[0] = 1;
    // u = 0 and u = 1 are points of small order: any private key gives the zero secret.
    EXPECT_FALSE(crypto::x25519Shared(alice, QByteArray(32, '\0')));
    EXPECT_FALSE(crypto::x25519Shared(alice, one));
    // A wrong length is refused in either position: first a short peer key, then a long private
    // key.
    EXPECT_FALSE(crypto::x25519Shared(alice, QByteArray(31, 'x')));
    EXPECT_FALSE(crypto::x25519Shared(QByteArray(33, 'x'), alice));
}

TEST(Crypto, HkdfSha256GivesTheRfcOutput)
{
    // The 42 bytes asked for need two SHA-256 blocks, 32 bytes from the first and 10 from the
    // second, so both the chaining and the final cut are covered.
    const QByteArray ikm(22, '\x0b');
    // RFC 5869, test cases 1 and 3.
    EXPECT_EQ(crypto::hkdfSha256(ikm, cryptoHex("000102030405060708090a0b0c"), cryptoHex("f0f1f2f3f4f5f6f7f8f9"), 42),
              cryptoHex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    EXPECT_EQ(crypto::hkdfSha256(ikm, {}, {}, 42),
              cryptoHex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
    // A request for no output counts as a failure and not as an empty key.
    EXPECT_FALSE(crypto::hkdfSha256(ikm, {}, {}, 0));
}

TEST(Crypto, ChaChaPoly1305SealsAndOpensTheRfcVector)
{
    // RFC 8439, section 2.8.2.
    const QByteArray plaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                                 "future, sunscreen would be it.";
    QByteArray key;
    // Fills the 32 key bytes 0x80 to 0x9f. The counter is an int because these values do not fit a
    // signed char.
    for (int i = 0x80; i < 0xa0; ++i)
        key.append(static_cast<char>(i));
    const QByteArray nonce = cryptoHex("070000004041424344454647");
    const QByteArray aad = cryptoHex("50515253c0c1c2c3c4c5c6c7");
    // The last piece is the 16-byte tag, which follows the ciphertext directly.
    const QByteArray sealed = cryptoHex(
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e060b"
        "2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586ce"
        "c64b6116"
        "1ae10b594f09e26a7e902ecbd0600691");
    EXPECT_EQ(crypto::chachaSeal(key, nonce, aad, plaintext), sealed);
    // The optional last argument is put in front as it is; the sealed bytes after it do not
    // change.
    EXPECT_EQ(crypto::chachaSeal(key, nonce, aad, plaintext, "pre"), "pre" + sealed);
    EXPECT_EQ(crypto::chachaOpen(key, nonce, aad, sealed), plaintext);

    QByteArray bent = sealed;
    // The last byte belongs to the tag, so the ciphertext is intact and only authentication can
    // fail.
    bent[bent.size() - 1] = static_cast<char>(bent[bent.size() - 1] ^ 0x80);
    EXPECT_FALSE(crypto::chachaOpen(key, nonce, aad, bent));
    // Only the last byte of the additional data differs, c8 for c7. That data is not part of the
    // sealed bytes but is still covered by the tag.
    EXPECT_FALSE(crypto::chachaOpen(key, nonce, cryptoHex("50515253c0c1c2c3c4c5c6c8"), sealed));
    // 15 bytes cannot even hold a tag, so this must be refused before any length is worked out by
    // subtracting 16.
    EXPECT_FALSE(crypto::chachaOpen(key, nonce, aad, sealed.left(15)));
    // An empty plaintext seals to the tag alone and opens to a value that is present but empty,
    // which differs from a refusal.
    EXPECT_EQ(crypto::chachaOpen(key, nonce, {}, *crypto::chachaSeal(key, nonce, {}, {})), QByteArray());
}

TEST(Crypto, RandomBytesAndSha256)
{
    const auto a = crypto::randomBytes(16);
    const auto b = crypto::randomBytes(16);
    // Both results must be present before they are dereferenced below. Two equal draws of 16 bytes
    // are too unlikely to matter.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 16);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
