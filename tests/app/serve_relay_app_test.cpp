// The headless serve mode holds the relay connection too: the real app logs into the tests'
// relay and tells it the printed code's ticket, never the code.
#include "app/app_process.h"
#include "base/foundation/crypto.h"
#include "platform/defaults.h"
#include "support/fake_relay.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Seeds a defaults file, starts the app with the fake relay's address, reads the pairing code off
// its stdout, then checks what the relay recorded against that code. The defaults have to be on
// disk before the start, and the code has to be read before the relay's tickets can be judged.
// Port 0 lets the system pick a port, and the probe gives it up on return so that the app can
// listen on it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(ServeRelayApp, TheServeModeLogsIntoTheRelayWithThePrintedCodesTicket)
{
    support::FakeRelay relay;
    AppSandbox box;
    const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QDir().mkpath(QFileInfo(defaults).path());
    QFile f(defaults);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"feature.phone", platform::Defaults::encode(true)}}).toJson());
    f.close();
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_PATHWICK", relay.url());
    env.insert("ZEPHLE_PIPPET_DIR", box.dir.filePath("pippet"));

    auto app = box.start({"--serve-test", QString::number(freePort())}, env);
    QByteArray out;
    // Output can arrive in pieces, so it is gathered until a newline shows that the first line is
    // whole.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += app->readAllStandardOutput();
            return out.contains('\n');
        },
        20'000));
    ASSERT_TRUE(out.startsWith("pair code: ")) << out.constData();
    // "pair code: " is 11 characters long: with the newline at index 17, the code is the 6
    // characters from 11 to 16.
    const QByteArray code = out.mid(11, out.indexOf('\n') - 11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !relay.policies().isEmpty(); }, 20'000)) << box.log().constData();
    EXPECT_TRUE(relay.verified);
    EXPECT_EQ(relay.paths, QStringList{"/v1/connect"});
    const QJsonArray tickets = relay.policies().last().value("tickets").toArray();
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_EQ(tickets[0].toObject().value("hash").toString(), QString::fromLatin1(crypto::sha256(code).toHex()));
    for (const QJsonObject& t : relay.texts)
        EXPECT_FALSE(QJsonDocument(t).toJson().contains(code)) << "the code itself never goes to the relay";
    EXPECT_TRUE(box.waitForLog("pathwick: online as ")) << box.log().constData();
    AppSandbox::stop(*app);
}
