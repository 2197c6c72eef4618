// VoIP pushes: which key file is used, the provider token's form, signature and life on the
// injected clock, what the service's answers come to, and pushes through the tests' own HTTP/2
// push service, which checks each request and the token's signature itself.
#include "base/phone/apns.h"
#include "base/foundation/base64url.h"
#include "base/foundation/clock.h"
#include "base/foundation/es256.h"
#include "support/fake_push.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kTeam = QStringLiteral("TEAM4X9Z2Q");
const QString kTopic = QStringLiteral("com.corvane.pippet.voip");
const QString kPhone = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");

const QByteArray& testKey()
{
    static const QByteArray pem = support::makePushKey();
    return pem;
}

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct ApnsRig {
    QTemporaryDir home;
    foundation::ManualClock clock{1'800'000'000'000};
    QString url;
    std::unique_ptr<APNs> apns;

    QString dir() const { return home.filePath("apns"); }
    explicit ApnsRig(const QString& base = {}, qint64 timeoutMs = 15'000) : url(base)
    {
        QDir().mkpath(dir());
        APNs::Deps d;
        d.dir = dir();
        d.homeFolder = home.path();
        d.topic = kTopic;
        d.baseUrl = [this] { return url; };
        d.issuer = [] { return kTeam; };
        d.clock = &clock;
        d.authorities = support::FakePush::authorities();
        d.timeoutMs = timeoutMs;
        apns = std::make_unique<APNs>(std::move(d));
    }
    void putKey(const QString& id) { touch(dir() + "/AuthKey_" + id + ".p8", testKey()); }
    APNs::Answer send(const QJsonObject& payload, const QString& token, const QString& env = "production")
    {
        std::optional<APNs::Answer> out;
        apns->send(payload, token, env, nullptr, [&](APNs::Answer a) { out = a; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 20'000));
        return out.value_or(APNs::Answer{false, QString("no answer"), false});
    }
};

// The parts of a token, decoded.
struct Parts {
    QByteArray header, claims, signature;
    QString signing;
};
Parts parts(const QString& token)
{
    const QStringList p = token.split('.');
    EXPECT_EQ(p.size(), 3);
    if (p.size() != 3)
        return {};
    return {base64url::decode(p[0]).value_or(""), base64url::decode(p[1]).value_or(""),
            base64url::decode(p[2]).value_or(""), p[0] + '.' + p[1]};
}

TEST(APNs, KeyFileIsTheFirstAuthKeyByNameWithExactCase)
{
    struct Case {
        QStringList files;
        std::optional<QString> chosen;
    } cases[] = {
        {{"AuthKey_B.p8", "AuthKey_A.p8"}, "AuthKey_A.p8"},
        {{"authkey_A.p8"}, std::nullopt},
        {{"AuthKey_A.P8"}, std::nullopt},
        {{"AuthKey_A.p8.bak", "AuthKey_A.pem", "Key_A.p8"}, std::nullopt},
        {{"notes.txt", "AuthKey_Q7.p8"}, "AuthKey_Q7.p8"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        ApnsRig rig;
        for (const QString& f : c.files)
            touch(rig.dir() + '/' + f);
        const auto found = rig.apns->keyFile();
        ASSERT_EQ(found.has_value(), c.chosen.has_value()) << c.files.join(',').toStdString();
        if (c.chosen) {
            EXPECT_EQ(*found, rig.dir() + '/' + *c.chosen);
        }
    }
    ApnsRig gone;
    QDir(gone.dir()).removeRecursively();
    EXPECT_FALSE(gone.apns->keyFile());
}

TEST(APNs, TokenIsCompactSortedAndSignedRawES256)
{
    const auto key = crypto::Es256Key::fromPem(testKey());
    ASSERT_TRUE(key);
    const auto token = APNs::makeJWT("ABC123DEFG", *key, QDateTime::fromSecsSinceEpoch(1'800'000'123), kTeam);
    ASSERT_TRUE(token);
    for (QChar c : {u'+', u'/', u'='})
        EXPECT_FALSE(token->contains(c)) << token->toStdString();
    const Parts p = parts(*token);
    EXPECT_EQ(p.header, R"({"alg":"ES256","kid":"ABC123DEFG"})");
    EXPECT_EQ(p.claims, R"({"iat":1800000123,"iss":"TEAM4X9Z2Q"})");
    ASSERT_EQ(p.signature.size(), 64);
    EXPECT_TRUE(crypto::Es256Key::verify(key->publicPem(), p.signing.toUtf8(), p.signature));
    // The signature covers exactly the two parts: another time or a flipped bit fails it.
    QByteArray flipped = p.signature;
    flipped[40] = char(flipped[40] ^ 1);
    EXPECT_FALSE(crypto::Es256Key::verify(key->publicPem(), p.signing.toUtf8(), flipped));
    const Parts later = parts(*APNs::makeJWT("ABC123DEFG", *key, QDateTime::fromSecsSinceEpoch(1'800'000'124), kTeam));
    EXPECT_FALSE(crypto::Es256Key::verify(key->publicPem(), later.signing.toUtf8(), p.signature));
    // Another key's public half does not verify it.
    const auto other = crypto::Es256Key::fromPem(support::makePushKey());
    ASSERT_TRUE(other);
    EXPECT_FALSE(crypto::Es256Key::verify(other->publicPem(), p.signing.toUtf8(), p.signature));
}

TEST(APNs, KeysThatAreNotP256PrivateKeysAreRefused)
{
    QProcess p;
    QTemporaryDir dir;
    p.start("openssl",
            {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", dir.filePath("k.pem")});
    ASSERT_TRUE(p.waitForFinished(30'000));
    QFile f(dir.filePath("k.pem"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray p384 = f.readAll();
    const auto key = crypto::Es256Key::fromPem(testKey());
    ASSERT_TRUE(key);
    for (const QByteArray& pem : {QByteArray("not a key"), p384, key->publicPem()}) {
        QString why;
        EXPECT_FALSE(crypto::Es256Key::fromPem(pem, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(APNs, TokenIsReusedWithinItsLifetimeAndMadeAnewAfter)
{
    ApnsRig rig;
    const APNs::Token none = rig.apns->token();
    EXPECT_FALSE(none.value);
    EXPECT_EQ(none.problem, "Needs the APNs key: put AuthKey_<KEYID>.p8 in ~/apns");

    rig.putKey("KEY1");
    const auto first = rig.apns->token().value;
    ASSERT_TRUE(first);
    EXPECT_EQ(parts(*first).claims, R"({"iat":1800000000,"iss":"TEAM4X9Z2Q"})");
    rig.clock.advance(2399'000);
    EXPECT_EQ(rig.apns->token().value, first);
    rig.clock.advance(1'000);
    const auto second = rig.apns->token().value;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(parts(*second).claims, R"({"iat":1800002400,"iss":"TEAM4X9Z2Q"})");

    // Another key file in use makes a token at once, with its own key id.
    ASSERT_TRUE(QFile::rename(rig.dir() + "/AuthKey_KEY1.p8", rig.dir() + "/AuthKey_KEY2.p8"));
    rig.clock.advance(10'000);
    const auto renamed = rig.apns->token().value;
    ASSERT_TRUE(renamed);
    EXPECT_EQ(parts(*renamed).header, R"({"alg":"ES256","kid":"KEY2"})");
    EXPECT_EQ(parts(*renamed).claims, R"({"iat":1800002410,"iss":"TEAM4X9Z2Q"})");

    // A removed key fails at once, cache or not.
    ASSERT_TRUE(QFile::remove(rig.dir() + "/AuthKey_KEY2.p8"));
    EXPECT_FALSE(rig.apns->token().value);
}

TEST(APNs, ServiceAnswersTable)
{
    struct Case {
        int status;
        QByteArray body;
        APNs::Answer want;
    } cases[] = {
        {200, "", {true, std::nullopt, false}},
        {400, R"({"reason":"BadDeviceToken"})", {false, "BadDeviceToken", true}},
        {410, R"({"reason":"Unregistered","timestamp":1})", {false, "Unregistered", true}},
        {410, "", {false, "HTTP 410", true}},
        {400, R"({"reason":"DeviceTokenNotForTopic"})", {false, "DeviceTokenNotForTopic", true}},
        {403, R"({"reason":"InvalidProviderToken"})", {false, "InvalidProviderToken", false}},
        {500, "", {false, "HTTP 500", false}},
        {429, R"({"reason":7})", {false, "HTTP 429", false}},
        {503, "<html>busy</html>", {false, "HTTP 503", false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(APNs::answerFor(c.status, c.body), c.want) << c.status << ' ' << c.body.toStdString();
}

TEST(APNs, EnvironmentChoosesTheEndpointUnlessOneIsSet)
{
    EXPECT_EQ(APNs::baseFor("", "production"), APNs::production);
    for (const char* env : {"development", "", "Production", "sandbox"})
        EXPECT_EQ(APNs::baseFor("", env), APNs::development) << env;
    for (const char* env : {"production", "development"})
        EXPECT_EQ(APNs::baseFor("https://127.0.0.1:4443/", env), "https://127.0.0.1:4443");
}

TEST(APNs, PushesReachTheServiceOverHttp2WithAVerifiedToken)
{
    support::FakePush push(testKey(), "KEYA1", kTeam, kTopic);
    ASSERT_TRUE(push.ok());
    const QString dead = QString(64, 'b');
    const QString failing = QString(64, 'c');
    push.setAnswers(
        {{dead, QJsonObject{{"status", 400}, {"reason", "BadDeviceToken"}}}, {failing, QJsonObject{{"status", 500}}}});
    ApnsRig rig(push.url());
    rig.putKey("KEYA1");
    const QJsonObject payload{{"t", "call"}, {"call", "0123"}, {"from", "Wren"}, {"mac", "Studio/2"}};

    EXPECT_EQ(rig.send(payload, kPhone), (APNs::Answer{true, std::nullopt, false}));
    EXPECT_EQ(rig.send(payload, dead), (APNs::Answer{false, "BadDeviceToken", true}));
    EXPECT_EQ(rig.send(payload, failing, "development"), (APNs::Answer{false, "HTTP 500", false}));

    const QList<QJsonObject> seen = push.requests();
    ASSERT_EQ(seen.size(), 3);
    const QJsonObject first = seen[0];
    EXPECT_EQ(first["path"].toString(), "/3/device/" + kPhone);
    EXPECT_EQ(first["problems"].toArray(), QJsonArray());
    EXPECT_EQ(first["body"].toString(), R"({"call":"0123","from":"Wren","mac":"Studio\/2","t":"call"})");
    const QJsonObject headers = first["headers"].toObject();
    EXPECT_EQ(headers["apns-topic"].toString(), kTopic);
    EXPECT_EQ(headers["apns-push-type"].toString(), "voip");
    EXPECT_EQ(headers["apns-priority"].toString(), "10");
    EXPECT_EQ(headers["apns-expiration"].toString(), "0");
    const QJsonObject jwt = first["jwt"].toObject();
    EXPECT_TRUE(jwt["verified"].toBool());
    EXPECT_EQ(jwt["signature_bytes"].toInt(), 64);
    EXPECT_EQ(jwt["header"].toString(), R"({"alg":"ES256","kid":"KEYA1"})");
    // One token for all three pushes.
    EXPECT_EQ(seen[1]["headers"]["authorization"], first["headers"]["authorization"]);
    EXPECT_EQ(seen[2]["headers"]["authorization"], first["headers"]["authorization"]);
}

TEST(APNs, TheServiceTellsATokenOfAnotherKeyApart)
{
    // The service knows the public half of the test key; a push signed with another key is
    // refused, so the checks above are not vacuous.
    support::FakePush push(testKey(), "KEYA1", kTeam, kTopic);
    ASSERT_TRUE(push.ok());
    ApnsRig rig(push.url());
    touch(rig.dir() + "/AuthKey_KEYA1.p8", support::makePushKey());
    const APNs::Answer a = rig.send({{"t", "call"}}, kPhone);
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(a.dead);
    EXPECT_EQ(a.reason, "FakeCheck: signature does not verify");
    ASSERT_EQ(push.requests().size(), 1);
    EXPECT_FALSE(push.requests()[0]["jwt"].toObject()["verified"].toBool());
}

TEST(APNs, WhatFailsBeforeAnyRequestIsAnsweredWithoutOne)
{
    support::FakePush push(testKey(), "KEYA1", kTeam, kTopic);
    ASSERT_TRUE(push.ok());
    ApnsRig rig(push.url());
    const QJsonObject payload{{"t", "call"}};
    // No key file.
    EXPECT_EQ(rig.send(payload, kPhone),
              (APNs::Answer{false, "Needs the APNs key: put AuthKey_<KEYID>.p8 in ~/apns", false}));
    // A key file that holds no key.
    touch(rig.dir() + "/AuthKey_BAD.p8", "-----BEGIN PRIVATE KEY-----\nnope\n-----END PRIVATE KEY-----\n");
    const APNs::Answer bad = rig.send(payload, kPhone);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.dead);
    EXPECT_EQ(bad.reason, "The key file doesn't hold a private key in PEM form.");
    // A token that is not hex could name another path: refused as dead.
    for (const QString& token : {QString("../../x"), QString("ab cd"), QString()})
        EXPECT_EQ(rig.send(payload, token), (APNs::Answer{false, "bad token", true})) << token.toStdString();
    EXPECT_TRUE(push.requests().isEmpty());
}

TEST(APNs, ASilentServiceEndsInTheRequestTimeOut)
{
    support::FakePush push(testKey(), "KEYA1", kTeam, kTopic);
    ASSERT_TRUE(push.ok());
    push.setAnswers({{kPhone, QJsonObject{{"delay", 3}}}});
    ApnsRig rig(push.url(), 300);
    rig.putKey("KEYA1");
    EXPECT_EQ(rig.send({{"t", "call"}}, kPhone), (APNs::Answer{false, "The request timed out.", false}));
    // Nobody listening: the transport's own description, and the token is not taken for dead.
    rig.url = "https://127.0.0.1:1";
    const APNs::Answer refused = rig.send({{"t", "call"}}, kPhone);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.dead);
    EXPECT_EQ(refused.reason, "Connection refused");
}

} // namespace
