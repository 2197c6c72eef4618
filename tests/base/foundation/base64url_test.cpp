/*
 * Checks base64url::encode and decode against fixed tables. Encoding writes the URL alphabet
 * without padding; decoding also takes the standard alphabet and padding, but answers nullopt for
 * whitespace, foreign characters and leftover bits.
 */
#include "base/foundation/base64url.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64url, WritesTheUrlAlphabetWithoutPadding)
{
    // The bytes fb ff split into the six-bit values 62, 63 and 60, the last filled up with two
    // zero bits, which gives "-_8".
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        {QByteArray::fromHex("fbff"), "-_8"},
        {QByteArray::fromHex("fbefbe"), "----"},
        {QByteArray::fromHex("ffffff"), "____"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(base64url::encode(c.bytes), c.text);
        EXPECT_EQ(base64url::decode(c.text), c.bytes);
    }
    // Ten groups of three bytes give 40 characters and the two bytes left over give 3 more.
    EXPECT_EQ(base64url::encode(QByteArray(32, '\xff')).size(), 43);
}

TEST(Base64url, ReadsStandardBase64AndRefusesWhatIsNotStrict)
{
    // In "Zh" the h stands for 33, binary 100001, whose low four bits belong to no byte; "Zg" ends
    // in 100000 and passes.
    const struct {
        const char* text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"Zg==", QByteArray("f")},
        {"Zm8=", QByteArray("fo")},
        {"+/8", QByteArray::fromHex("fbff")},
        {"+/8=", QByteArray::fromHex("fbff")},
        {"Zm9v\n", std::nullopt},
        {"Zm 9v", std::nullopt},
        {" Zm9v", std::nullopt},
        {"Zm9v\t", std::nullopt},
        {"Z", std::nullopt},      // one character short of a byte
        {"Zg=", QByteArray("f")}, // padded up to four
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt}, // padding inside
        {"Zh", std::nullopt},       // bits left over that are not zero
        {"Zm9=", std::nullopt},
        {"Zm9v*", std::nullopt},
        {"Zm9v.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64url::decode(QString::fromLatin1(c.text)), c.bytes);
    }
    EXPECT_FALSE(base64url::decode(QStringLiteral("Zm9vé")));
}

} // namespace
