// The headless serve mode of the real app, with a phone stand-in that pairs over HTTP.
#include "app/app_process.h"
#include "support/http_peer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <sys/stat.h>

using support::httpExchange;
using support::HttpExchange;

namespace {

// Starts the real app on a chosen port and takes one device through its whole life: pairing, an
// authorised call, a second try with the spent code, and removal. The pair code is read from the
// process's standard output and the token from the pairing reply, so the steps depend on each
// other and must keep their order. The port comes from binding a probe socket to port 0, which is
// closed again on return so that the app can bind the same number.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The phone app's requests, as it sends them over the overlay network.
struct PhoneStandIn {
    quint16 port;
    HttpExchange call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                      const QString& token = {}) const
    {
        QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) + "\r\n";
        if (!token.isEmpty())
            head += "Authorization: Bearer " + token.toUtf8() + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        return httpExchange(port, {{head + body}});
    }
};

} // namespace

TEST(LocalServerApp, APhonePairsWithTheCodeTheServeModePrints)
{
    AppSandbox box;
    // The phone link switched on, as the settings would store it.
    const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
    QDir().mkpath(QFileInfo(defaults).path());
    QFile f(defaults);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"feature.phone": {"bool": true}})");
    f.close();

    const quint16 port = freePort();
    auto app = box.start({"--serve-test", QString::number(port)});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Output may arrive in pieces, so it is gathered until a line is complete or 20 seconds have
    // passed; on a timeout the next assertion prints what did come.
    while (!out.contains('\n') && t.elapsed() < 20000) {
        app->waitForReadyRead(200);
        out += app->readAllStandardOutput();
    }
    ASSERT_TRUE(out.startsWith("pair code: ")) << out.constData();
    // The prefix is 11 characters long: with a 32-character code the line break is at 43, and 43 -
    // 11 gives the code alone.
    const QString code = QString::fromUtf8(out.mid(11, out.indexOf('\n') - 11));
    EXPECT_EQ(code.size(), 32);

    const PhoneStandIn phone{port};
    HttpExchange e
        = phone.call("POST", "/pippet/pair", R"({"code": ")" + code.toUtf8() + R"(", "device_name": "Test phone"})");
    ASSERT_EQ(e.status(), 200) << e.reply.constData();
    const QJsonObject paired = QJsonDocument::fromJson(e.body()).object();
    const QString token = paired.value("token").toString();
    ASSERT_EQ(token.size(), 64);
    EXPECT_EQ(paired.value("routes").toArray().size(), 0) << "no overlay network, no relay here";

    e = phone.call("GET", "/pippet/hello", {}, token);
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(QJsonDocument::fromJson(e.body()).object().value("ready"), true);
    // A code works once. The same one sent again is refused with its own error, even though the
    // first pairing is still valid.
    e = phone.call("POST", "/pippet/pair", R"({"code": ")" + code.toUtf8() + R"("})");
    EXPECT_EQ(e.statusLine(), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(e.body(), R"({"error":"code_used"})");

    const QString devices = box.home() + "/.zephle/pippet/devices.json";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(devices).constData(), &st), 0);
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600: only the
    // owner may read or write the device list.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The device removes itself with its own token, and that same token must stop working on the
    // very next call.
    EXPECT_EQ(phone.call("DELETE", "/pippet/device", {}, token).status(), 200);
    e = phone.call("GET", "/pippet/hello", {}, token);
    EXPECT_EQ(e.statusLine(), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(e.body(), R"({"error":"unpaired","message":"This iPhone was removed on your computer."})");

    // A page elsewhere that rebinds its name to this machine reads nothing.
    e = httpExchange(port,
                     {{"GET /pippet/hello HTTP/1.1\r\nHost: rebind.example:" + QByteArray::number(port) + "\r\n\r\n"}});
    EXPECT_EQ(e.status(), 403);

    // The process is stopped before the log is read for these last checks.
    AppSandbox::stop(*app);
    EXPECT_FALSE(box.log().contains(code.toUtf8())) << "the code is printed for the check, never logged";
    EXPECT_TRUE(box.log().contains("pippet: paired Test phone"));
}
