/*
 * Checks how this computer's relay keys, the table of paired phones and the relay address are
 * read, stored and turned into the route a phone is given. The key tests share a fixture that
 * collects log lines, which is how they tell keys newly made from keys read back. The peer and
 * route tests work on plain values, apart from one save and load in a folder of their own.
 */
#include "base/phone/broker_keys.h"
#include "base/phone/broker_peer.h"
#include "base/phone/broker_route.h"

#include "base/foundation/base64url.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Neither "deep" nor "pippet" exists when a test starts, so a load that makes keys has to create
// the parent folder as well.
struct BrokerKeysTest : ::testing::Test {
    QTemporaryDir temp;
    QString dir = temp.path() + "/deep/pippet";
    QStringList lines;
    std::function<void(const QString&)> log = [this](const QString& l) { lines << l; };
    QString keysPath() const { return dir + "/pathwick-keys.json"; }
    void write(const QString& path, const QByteArray& bytes) { support::writeAll(path, bytes); }
    QByteArray read(const QString& path) { return support::readAll(path); }
};

// The mask 07777 keeps the set-id and sticky bits, so an unexpected one would show in a
// comparison. A path that can't be examined gives 0, which fails a check against 0600 or 0700.
unsigned brokerKeysMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(BrokerKeysTest, FirstUseMakesThePrivateKeysFileAndKeepsTheIdentity)
{
    // Under mask 022 a file made with 0666 ends up 0644 and a folder made with 0777 ends up 0755,
    // so the modes checked below must have been set on purpose. The mask is process-wide, so it is
    // put back before an assertion can leave the test.
    const mode_t old = ::umask(022);
    const auto keys = BrokerKeys::load(dir, log);
    ::umask(old);
    ASSERT_TRUE(keys);
    EXPECT_EQ(lines, QStringList{"pathwick: made this computer's keys"});
    EXPECT_EQ(brokerKeysMode(keysPath()), 0600u);
    EXPECT_EQ(brokerKeysMode(dir), 0700u);

    const QJsonObject o = QJsonDocument::fromJson(read(keysPath())).object();
    EXPECT_EQ(o.keys(), (QStringList{"box", "sign"}));
    // 32 bytes are 256 bits, which at 6 bits a character take 43 characters without padding.
    for (const QString& k : o.keys())
        EXPECT_EQ(o.value(k).toString().size(), 43);

    lines.clear();
    const auto again = BrokerKeys::load(dir, log);
    ASSERT_TRUE(again);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(again->id(), keys->id());
    EXPECT_EQ(again->key(), keys->key());
    for (const QString& form : {keys->id(), keys->key()}) {
        EXPECT_EQ(form.size(), 43);
        EXPECT_FALSE(form.contains('=') || form.contains('+') || form.contains('/'));
    }
    EXPECT_NE(keys->id(), keys->key());
}

TEST_F(BrokerKeysTest, StandardBase64IsReadToo)
{
    // These bytes bring out what the two alphabets disagree on: 0xfb repeated encodes as "+/v7"
    // and 0xff as "////", and 32 bytes end in "=" padding.
    const QByteArray sign(32, '\xfb'), box(32, '\xff');
    write(keysPath(), "{\"sign\":\"" + sign.toBase64() + "\",\"box\":\"" + box.toBase64() + "\",\"extra\":1}");
    const auto keys = BrokerKeys::load(dir, log);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->sign, sign);
    EXPECT_EQ(keys->box, box);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(BrokerKeysTest, ADamagedFileIsReportedAndLeftAlone)
{
    const QString good = base64url::encode(QByteArray(32, 'a'));
    // In order: a key one byte short, a line break inside an otherwise good key, a missing box
    // key, a number where a string belongs, an array, and text that isn't JSON.
    const QByteArray cases[] = {
        "{\"sign\":\"" + base64url::encode(QByteArray(31, 'a')).toLatin1() + "\",\"box\":\"" + good.toLatin1() + "\"}",
        "{\"sign\":\"" + good.left(20).toLatin1() + "\\n" + good.mid(20).toLatin1() + "\",\"box\":\"" + good.toLatin1()
            + "\"}",
        "{\"sign\":\"" + good.toLatin1() + "\"}",
        "{\"sign\":1,\"box\":\"" + good.toLatin1() + "\"}",
        "[]",
        "not json",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        lines.clear();
        write(keysPath(), bytes);
        EXPECT_FALSE(BrokerKeys::load(dir, log));
        EXPECT_EQ(lines, QStringList{"pathwick: can't read pathwick-keys.json; Pathwick stays off"});
        // The identity comes from this file, so writing new keys over a damaged one would turn
        // this computer into a stranger to its paired phones.
        EXPECT_EQ(read(keysPath()), bytes);
    }
}

TEST(BrokerPeers, TheTableRoundTripsAndAMalformedFileCountsAsEmpty)
{
    const auto peers = BrokerPeers::fromJson(R"({"A":{"key":"ka","device_id":"D","x":1},"E":{"key":"ke"}})");
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->value("A"), (BrokerPeer{"ka", QString("D")}));
    EXPECT_EQ(peers->value("E"), (BrokerPeer{"ke", std::nullopt}));
    EXPECT_EQ(BrokerPeers::fromJson(BrokerPeers::toJson(*peers)), peers);
    EXPECT_FALSE(BrokerPeers::toJson(*peers).contains("null"));
    EXPECT_FALSE(BrokerPeers::toJson(*peers).contains(' '));

    // One bad entry rejects the whole table: B has no key, so A is not returned either.
    EXPECT_FALSE(BrokerPeers::fromJson(R"({"A":{"key":"ka"},"B":{"device_id":"D"}})"));
    EXPECT_FALSE(BrokerPeers::fromJson(R"({"A":{"key":"ka","device_id":3}})"));
    EXPECT_FALSE(BrokerPeers::fromJson(R"({"A":"ka"})"));

    QTemporaryDir temp;
    const QString dir = temp.path() + "/pippet";
    EXPECT_TRUE(BrokerPeers::load(dir).isEmpty());
    ASSERT_TRUE(BrokerPeers::save(dir, *peers));
    EXPECT_EQ(brokerKeysMode(dir + "/broker-peers.json"), 0600u);
    EXPECT_EQ(BrokerPeers::load(dir), *peers);
}

TEST(BrokerPeers, OneIdentityPerPhoneAndForgettingADevice)
{
    BrokerPeerMap peers{{"A", {"ka", QString("D")}},
                        {"B", {"kb", QString("D")}},
                        {"C", {"kc", QString("D")}},
                        {"E", {"ke", std::nullopt}}};
    // B stays as the one identity for device D, so A and C go. E has no device and is not touched.
    BrokerPeers::keepOnePerPhone(peers, "B", "D");
    EXPECT_EQ(peers.keys(), (QStringList{"B", "E"}));
    EXPECT_EQ(BrokerPeers::forgetDevice(peers, "D"), 1);
    EXPECT_EQ(peers.keys(), QStringList{"E"});
    EXPECT_EQ(BrokerPeers::forgetDevice(peers, "D"), 0);
}

} // namespace

namespace {

TEST(BrokerRoute, TheAddressComesFromTheEnvironmentOrTheTrimmedSetting)
{
    // An empty environment value counts as unset and the stored one is used. Trimming takes spaces
    // and tabs off the stored value but leaves a newline, and a value from the environment is not
    // trimmed.
    const struct {
        std::optional<QString> env, stored;
        QString url;
    } cases[] = {
        {std::nullopt, std::nullopt, ""},
        {QString(""), QString(" \thttps://relay.example \t"), "https://relay.example"},
        {std::nullopt, QString("https://relay.example\n"), "https://relay.example\n"},
        {QString(" https://env.example "), QString("https://stored.example"), " https://env.example "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrokerRoute::url(c.env, c.stored), c.url);
}

TEST(BrokerRoute, TheRouteNamesTheAddressAsConfigured)
{
    const BrokerKeys keys{QByteArray(32, 'a'), QByteArray(32, 'b')};
    EXPECT_FALSE(BrokerRoute::route("", keys));
    EXPECT_FALSE(BrokerRoute::route("https://relay.example/x/", std::nullopt));
    const auto route = BrokerRoute::route("https://relay.example/x/", keys);
    ASSERT_TRUE(route);
    EXPECT_EQ(
        *route,
        (QMap<QString, QString>{
            {"kind", "broker"}, {"url", "https://relay.example/x/"}, {"mac_id", keys.id()}, {"mac_key", keys.key()}}));
}

} // namespace
