// The ring self-check of the real app: it waits for two phones that can be rung, rings them
// through the shared ringer over the phones in devices.json and the push key folder, and prints
// how it went; a phone that answers over the local server gets the ring's reason, and the other
// its cancel push.
#include "app/app_process.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_device.h"
#include "platform/defaults.h"
#include "support/fake_push.h"
#include "support/http_peer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the ring self-check as a child process while the push server it talks to lives in this
// process, so waiting here must keep the event loop turning. RingCheck writes the phones, the
// folders and the settings first; a test may then add a push key, and only after that start the
// app. The printed line carries the ring's id, which the second test uses to answer as one of the
// phones. What the other phone is told is then read from the requests the fake received.
const QString kTeam = QStringLiteral("TEAM4X9Z2Q");
// Used twice: its hash goes into the device list, and the value itself is sent when phone d1
// answers. Both must come from the same string for the app to recognise the phone.
const QString kAnnBearer = QString(64, '1');

// Binding to port 0 lets the system choose a free port. The number is read before the probe's
// destructor closes the socket, which leaves the port for the app to bind.
quint16 freeRingPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

PippetDevice phone(const QString& id, const QString& name, const QString& bearer, QChar token)
{
    PippetDevice d;
    d.device_id = id;
    d.device_name = name;
    d.token_sha256 = Pippet::sha256(bearer);
    d.paired_at = d.last_seen = 1'700'000'000;
    // One character repeated 64 times makes the phone's push token easy to recognise in a request
    // path.
    d.voip = QString(64, token);
    d.voip_env = "production";
    return d;
}

// The first line the check prints that starts with "ring: " (the fake is served meanwhile).
QByteArray ringLine(QProcess& app)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30'000) {
        // Runs the event loop for 50 ms. A blocking wait on the child would keep the fake push
        // server from answering it.
        QTest::qWait(50);
        out += app.readAllStandardOutput();
        const qsizetype at = out.indexOf("ring: ");
        // The line break is searched from the match onwards, so a half-arrived line waits for its
        // rest and breaks in earlier output don't count.
        if (at >= 0 && out.indexOf('\n', at) > at)
            return out.mid(at, out.indexOf('\n', at) - at);
    }
    // After 30 seconds without such a line, everything printed so far is returned, so the failing
    // comparison shows it.
    return out;
}

struct RingCheck {
    AppSandbox box;
    // Initialised from box, which must therefore stay declared above it.
    QProcessEnvironment env = box.env();
    RingCheck(const QJsonObject& settings = {})
    {
        const QString pippet = box.dir.filePath("pippet");
        QDir().mkpath(pippet);
        QFile f(pippet + "/devices.json");
        f.open(QIODevice::WriteOnly);
        f.write(PippetDevice::listToJson(
            {phone("d1", "Ann's iPhone", kAnnBearer, 'a'), phone("d2", "Ben's iPhone", QString(64, '2'), 'b')}));
        f.close();
        // The key folder is created empty: one test needs it without a key, the other puts its key
        // file there before the start.
        QDir().mkpath(box.home() + "/apns");
        env.insert("ZEPHLE_PIPPET_DIR", pippet);
        env.insert("ZEPHLE_APNS_DIR", box.home() + "/apns");
        const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
        QDir().mkpath(QFileInfo(defaults).path());
        QFile d(defaults);
        d.open(QIODevice::WriteOnly);
        // Leaving the constructor closes the file and so flushes it, before a test can start the
        // app.
        d.write(QJsonDocument(settings).toJson());
    }
};

TEST(RingCheckApp, WithoutAPushKeyTwoPhonesAreNotRungAndStayRingable)
{
    RingCheck check;
    auto app = check.box.start({"--ring-check", QString::number(freeRingPort())}, check.env);
    // "none" stands where a ring's id would be, and the 2 shows that a ring that could not go out
    // leaves both phones ringable.
    EXPECT_EQ(ringLine(*app), "ring: none | Needs the APNs key: put AuthKey_<KEYID>.p8 in ~/apns | phones left: 2");
    AppSandbox::stop(*app);
    EXPECT_TRUE(check.box.log().contains("ring: no APNs key")) << check.box.log().constData();
}

TEST(RingCheckApp, TwoPhonesRingAndTheOneThatAnswersEndsTheRingOnTheOther)
{
    const QByteArray key = support::makePushKey();
    support::FakePush push(key, "CHECKKEY1", kTeam, "com.corvane.pippet.voip");
    ASSERT_TRUE(push.ok());
    QTemporaryDir scratch;
    const QString authority = scratch.filePath("authority.pem");
    QFile pem(authority);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(support::FakePush::authorities().first().toPem());
    pem.close();
    // The push relay of the settings, signed by the tests' authority; phones switched on.
    RingCheck check({{"feature.phone", platform::Defaults::encode(true)},
                     {"apns.host", platform::Defaults::encode(push.url())},
                     {"apns.authority", platform::Defaults::encode(authority)},
                     {"apns.team", platform::Defaults::encode(kTeam)}});
    // The id in the file name and the key written below are the ones the fake was built with, as
    // is the team in the settings.
    QFile k(check.box.home() + "/apns/AuthKey_CHECKKEY1.p8");
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write(key);
    k.close();

    const quint16 port = freeRingPort();
    auto app = check.box.start({"--ring-check", QString::number(port)}, check.env);
    const QByteArray line = ringLine(*app);
    // Captures the 32-digit id needed to answer this ring. The text contains an ellipsis
    // character, so the line is decoded from UTF-8 before matching.
    const QRegularExpression shape("^ring: ([0-9a-f]{32}) \\| Ringing 2 iPhones\u2026 \\| phones left: 2$");
    const QRegularExpressionMatch m = shape.match(QString::fromUtf8(line));
    ASSERT_TRUE(m.hasMatch()) << line.constData() << "\n" << check.box.log().constData();
    const QString id = m.captured(1);
    // Exactly two pushes by now, one per phone, which makes the request at index 2 the first one
    // sent after the answer.
    ASSERT_EQ(push.requests().size(), 2);
    for (const QJsonObject& r : push.requests()) {
        EXPECT_EQ(r["problems"].toArray(), QJsonArray()) << QJsonDocument(r).toJson().constData();
        EXPECT_FALSE(r["body"].toString().contains("ring test")) << "the reason never travels in a push";
    }

    // Ann answers over the local server; Ben's phone is told to stop ringing.
    const QByteArray head = "POST /pippet/call/start?call=" + id.toUtf8()
                            + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) + "\r\nAuthorization: Bearer "
                            + kAnnBearer.toUtf8() + "\r\nContent-Length: 0\r\n\r\n";
    // The reply is not looked at; the answer's effect is checked through the push that follows it.
    support::httpExchange(port, {{head}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return push.requests().size() >= 3; }, 20'000)) << check.box.log().constData();
    const QJsonObject cancel = push.requests()[2];
    // Sixty-four times 'b' is the token of d2, the phone that did not answer.
    EXPECT_EQ(cancel["path"].toString(), "/3/device/" + QString(64, 'b'));
    EXPECT_EQ(QJsonDocument::fromJson(cancel["body"].toString().toUtf8()).object()["t"].toString(), "cancel");
    AppSandbox::stop(*app);
    EXPECT_TRUE(check.box.log().contains("ring: 2 rung, 0 failed")) << check.box.log().constData();
    EXPECT_TRUE(check.box.log().contains("ring: answered after ")) << check.box.log().constData();
}

} // namespace
