// The local server over a real socket on 127.0.0.1: the reading of a request, the router, the
// head of every answer, and the bounds that keep a slow, flooding or foreign client out.
#include "base/phone/status_server.h"
#include "base/phone/talk_library.h"
#include "support/http_peer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using support::httpExchange;
using support::HttpExchange;
using support::httpGet;

namespace {

// A server on a free port whose phone and talk handlers echo what they were handed.
struct ServerRig {
    QSet<Feature> on{Feature::webStatus, Feature::phone};
    QList<HttpRequest> seen;
    int handlerStatus = 200;
    std::unique_ptr<StatusServer> server;
    QStringList log;
    QTemporaryDir library; // the talk page's scripts

    explicit ServerRig(qint64 idleMs = 10'000, int limit = StatusServer::connectionLimit)
    {
        StatusServer::Deps d;
        d.featureOn = [this](Feature f) { return on.contains(f); };
        d.overlayNames = [] { return QStringList{"mac.tail1234.ts.net"}; };
        const auto echo = [this](const QString& who) {
            return [this, who](const HttpRequest& r, StatusServer::Done done) {
                seen.append(r);
                QJsonObject q;
                for (auto it = r.query.begin(); it != r.query.end(); ++it)
                    q.insert(it.key(), it.value());
                const QJsonObject o{{"who", who},
                                    {"method", r.method},
                                    {"path", r.path},
                                    {"query", q},
                                    {"bearer", r.bearer ? QJsonValue(*r.bearer) : QJsonValue()},
                                    {"body", QString::fromUtf8(r.body)}};
                done({handlerStatus, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact)});
            };
        };
        d.pippet = echo("pippet");
        d.talk = echo("talk");
        d.talkLibrary = [this](const QString& name) { return TalkLibrary(library.path()).answer(name); };
        d.page = [] { return QByteArray("<p>page</p>"); };
        d.statusJson = [] { return QByteArray("{\"up\": 0}"); };
        d.log = [this](const QString& line) { log << line; };
        d.port = 0;
        d.idleMs = idleMs;
        d.connectionLimit = limit;
        server = std::make_unique<StatusServer>(d);
        server->start();
    }
    quint16 port() const { return server->boundPorts().value(0); }
    QJsonObject echoed(const HttpExchange& e) const { return QJsonDocument::fromJson(e.body()).object(); }
};

QByteArray get(const QByteArray& target, const QByteArray& head = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + head + "\r\n";
}

} // namespace

TEST(StatusServer, StartsOnLoopbackOnceAndSaysWhere)
{
    ServerRig rig;
    ASSERT_TRUE(rig.server->running());
    ASSERT_EQ(rig.server->boundPorts().size(), 1);
    const QString url = QStringLiteral("http://localhost:%1").arg(rig.port());
    EXPECT_EQ(rig.server->addresses(), QStringList{url});
    EXPECT_EQ(rig.log, QStringList{"status page on " + url});
    rig.server->start();
    EXPECT_EQ(rig.log.size(), 1) << "a second start opens and logs nothing";
    rig.server->stop();
    EXPECT_TRUE(rig.server->addresses().isEmpty());
    EXPECT_FALSE(httpGet(rig.port(), "/").connected);
}

TEST(StatusServer, EveryAnswerHasTheSameHeadAndEndsTheConnection)
{
    ServerRig rig;
    const HttpExchange page = httpGet(rig.port(), "/");
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.reply, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\n"
                          "Cache-Control: no-store\r\nConnection: close\r\n\r\n<p>page</p>");
    const HttpExchange missing = httpGet(rig.port(), "/nothing");
    EXPECT_EQ(missing.reply, "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                             "Cache-Control: no-store\r\nConnection: close\r\n\r\nnot found");
    EXPECT_TRUE(missing.closed);

    const struct {
        int status;
        const char* line;
    } reasons[] = {{200, "HTTP/1.1 200 OK"},
                   {400, "HTTP/1.1 400 Bad Request"},
                   {401, "HTTP/1.1 401 Unauthorized"},
                   {403, "HTTP/1.1 403 Forbidden"},
                   {404, "HTTP/1.1 404 Not Found"},
                   {409, "HTTP/1.1 409 Conflict"},
                   {503, "HTTP/1.1 503 Service Unavailable"},
                   {500, "HTTP/1.1 500 OK"},
                   {201, "HTTP/1.1 201 OK"}};
    for (const auto& c : reasons) {
        rig.handlerStatus = c.status;
        EXPECT_EQ(httpGet(rig.port(), "/pippet/x").statusLine(), c.line);
    }
}

TEST(StatusServer, RoutesByPathMethodAndFeature)
{
    ServerRig rig;
    const struct {
        const char* what;
        QSet<Feature> on;
        QByteArray request;
        int status;
        const char* who; // the handler reached, or the body
    } cases[] = {
        {"the page", {Feature::webStatus}, get("/"), 200, "<p>page</p>"},
        {"the page by name", {Feature::webStatus}, get("/index.html"), 200, "<p>page</p>"},
        {"the JSON", {Feature::webStatus}, get("/status.json"), 200, "{\"up\": 0}"},
        {"the JSON with a query", {Feature::webStatus}, get("/status.json?x=1"), 200, "{\"up\": 0}"},
        {"HEAD of the page", {Feature::webStatus}, "HEAD / HTTP/1.1\r\nHost: localhost\r\n\r\n", 404, "not found"},
        {"POST of the JSON",
         {Feature::webStatus},
         "POST /status.json HTTP/1.1\r\nHost: localhost\r\n\r\n",
         404,
         "not found"},
        {"status page off", {Feature::phone}, get("/"), 404, "not found"},
        {"the phone's route without web status",
         {Feature::phone},
         "POST /pippet/pair HTTP/1.1\r\nHost: localhost\r\n\r\n",
         200,
         "pippet"},
        {"the phone's route with the phone off",
         {Feature::webStatus},
         "POST /pippet/pair HTTP/1.1\r\nHost: localhost\r\n\r\n",
         404,
         "not found"},
        {"a talk route", {Feature::phone}, get("/talk/poll"), 200, "talk"},
        {"the talk page", {Feature::phone}, get("/talk?t=1"), 200, "talk"},
        {"talk with the phone off", {Feature::webStatus}, get("/talk?t=1"), 404, "not found"},
        {"not a talk route", {Feature::webStatus, Feature::phone}, get("/talkative"), 404, "not found"},
        {"a percent-encoded phone route", {Feature::phone}, get("/pip%70et/hello"), 200, "pippet"},
        {"a request line of one word", {Feature::webStatus}, "GARBAGE\r\nHost: localhost\r\n\r\n", 404, "not found"},
        {"a head that is not UTF-8",
         {Feature::webStatus},
         "GET /\xff HTTP/1.1\r\nHost: localhost\r\n\r\n",
         403,
         "forbidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.on = c.on;
        const HttpExchange e = httpExchange(rig.port(), {{c.request}});
        EXPECT_EQ(e.status(), c.status);
        const QByteArray who = rig.echoed(e).value("who").toString().toUtf8();
        EXPECT_EQ(who.isEmpty() ? e.body() : who, c.who);
    }
}

TEST(StatusServer, ServesOnlyTheTalkPagesOwnScriptsByName)
{
    ServerRig rig;
    for (const auto& [name, type] : TalkLibrary::files()) {
        QFile f(rig.library.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    QFile other(rig.library.filePath("other.js"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not one of them");
    other.close();

    HttpExchange e = httpExchange(rig.port(), {{get("/talk-lib/ort-wasm-simd-threaded.wasm")}});
    EXPECT_EQ(e.status(), 200);
    EXPECT_TRUE(e.head().contains("Content-Type: application/wasm\r\n")) << e.head().constData();
    EXPECT_EQ(e.body(), "ort-wasm-simd-threaded.wasm");
    e = httpExchange(rig.port(), {{get("/talk-lib/bundle.min.js?t=x")}});
    EXPECT_TRUE(e.head().contains("Content-Type: text/javascript; charset=utf-8\r\n")) << e.head().constData();
    EXPECT_EQ(e.body(), "bundle.min.js");

    const struct {
        const char* what;
        QSet<Feature> on;
        QByteArray request;
    } refused[] = {
        {"a file not on the list", {Feature::phone}, get("/talk-lib/other.js")},
        {"a path out of the folder", {Feature::phone}, get("/talk-lib/../talk-lib/bundle.min.js")},
        {"an encoded path out of it", {Feature::phone}, get("/talk-lib/%2E%2E%2Ftalk-lib%2Fbundle.min.js")},
        {"the folder itself", {Feature::phone}, get("/talk-lib/")},
        {"with the phone off", {Feature::webStatus}, get("/talk-lib/bundle.min.js")},
        {"a POST", {Feature::phone}, "POST /talk-lib/bundle.min.js HTTP/1.1\r\nHost: localhost\r\n\r\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        rig.on = c.on;
        EXPECT_EQ(httpExchange(rig.port(), {{c.request}}).status(), 404);
    }
    EXPECT_TRUE(rig.seen.isEmpty()) << "the talk routes never see them";
}

TEST(StatusServer, ReadsTheTargetQueryAndBearerAsTheHandlersExpect)
{
    ServerRig rig;
    const struct {
        const char* what;
        QByteArray request;
        QJsonObject expect; // the keys that must match
    } cases[] = {
        {"first occurrence wins, a name alone is empty",
         get("/pippet/q?a=1&a=2&b"),
         {{"path", "/pippet/q"}, {"query", QJsonObject{{"a", "1"}, {"b", ""}}}}},
        {"names and values decoded, plus kept",
         get("/pippet/q?na%6De=%2Bx+y&sp=a%20b"),
         {{"query", QJsonObject{{"name", "+x+y"}, {"sp", "a b"}}}}},
        {"a decoded path", get("/pippet/a%20b%2Fc"), {{"path", "/pippet/a b/c"}}},
        {"method kept as sent", "post /pippet/x HTTP/1.1\r\nHost: localhost\r\n\r\n", {{"method", "post"}}},
        {"basic is no bearer", get("/pippet/x", "Authorization: Basic abc\r\n"), {{"bearer", QJsonValue()}}},
        {"bearer in capitals with blanks",
         get("/pippet/x", "AUTHORIZATION:  BEARER   tok123 \t \r\n"),
         {{"bearer", "tok123"}}},
        {"the first Authorization line only",
         get("/pippet/x", "Authorization: Basic a\r\nAuthorization: Bearer b\r\n"),
         {{"bearer", QJsonValue()}}},
        {"a body of the declared length",
         "POST /pippet/x HTTP/1.1\r\nHost: localhost\r\ncontent-length: 5\r\n\r\nhello",
         {{"body", "hello"}}},
        {"bytes past the declared length stay in the body",
         "POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\nhello",
         {{"body", "hello"}}},
        {"an unreadable length counts as none",
         "POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: many\r\n\r\nhi",
         {{"body", "hi"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject got = rig.echoed(httpExchange(rig.port(), {{c.request}}));
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(StatusServer, WaitsForTheDeclaredBodyAndAnswersAPeerThatEndsEarly)
{
    ServerRig rig;
    // In pieces: the head, then the body in two.
    HttpExchange e = httpExchange(
        rig.port(), {{"POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\n", "hello", "world"}});
    EXPECT_EQ(rig.echoed(e).value("body"), "helloworld");
    // Four bytes of ten, then the peer finishes sending: answered with the four.
    e = httpExchange(rig.port(),
                     {{"POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabcd"}, true});
    EXPECT_EQ(rig.echoed(e).value("body"), "abcd");
    // A head ending exactly where its piece ends, without a length, is answered at once.
    e = httpExchange(rig.port(), {{get("/pippet/x")}, false, 5000});
    EXPECT_EQ(e.status(), 200);
}

TEST(StatusServer, AHeadPastItsLimitIsDroppedUnlessItCameWhole)
{
    ServerRig rig;
    const QByteArray filler = "X-Filler: " + QByteArray(70'000, 'a') + "\r\n";
    HttpExchange e = httpExchange(rig.port(), {{"GET /pippet/x HTTP/1.1\r\nHost: localhost\r\n" + filler}});
    EXPECT_TRUE(e.closed);
    EXPECT_TRUE(e.reply.isEmpty()) << "no answer without the blank line";
    e = httpExchange(rig.port(), {{"GET /pippet/x HTTP/1.1\r\nHost: localhost\r\n" + filler + "\r\n"}});
    EXPECT_EQ(e.status(), 200);
    // A peer gone before the head ended gets nothing.
    e = httpExchange(rig.port(), {{"GET / HTTP/1.1\r\nHost: local"}, true});
    EXPECT_TRUE(e.reply.isEmpty());
}

TEST(StatusServer, ABodyPastTheLimitIsRefusedWithoutBeingRead)
{
    ServerRig rig;
    const HttpExchange e = httpExchange(
        rig.port(), {{"POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 25000000\r\n\r\nabc"}});
    EXPECT_EQ(e.statusLine(), "HTTP/1.1 413 Payload Too Large");
    EXPECT_TRUE(rig.seen.isEmpty());
    EXPECT_EQ(
        httpExchange(rig.port(), {{"POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 24999999\r\n\r\n"
                                   "abc"},
                                  true})
            .status(),
        200)
        << "the largest body allowed is waited for";
}

TEST(StatusServer, OnlyRequestsNamingThisMachineAreServed)
{
    ServerRig rig;
    const struct {
        const char* host;
        int status;
    } cases[] = {
        {"Host: localhost", 200},
        {"Host: LOCALHOST:8787", 200},
        {"Host: 127.0.0.1:8787", 200},
        {"host:mac.tail1234.ts.net", 200},
        {"Host: attacker.example", 403},
        {"Host: attacker.example:8787", 403},
        {"Host: 127.0.0.1.attacker.example", 403},
        {"Host: localhost.attacker.example", 403},
        {"X-No-Host: localhost", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const HttpExchange e
            = httpExchange(rig.port(), {{"GET /status.json HTTP/1.1\r\n" + QByteArray(c.host) + "\r\n\r\n"}});
        EXPECT_EQ(e.status(), c.status);
        if (c.status == 403)
            EXPECT_EQ(e.body(), "forbidden");
    }
    EXPECT_TRUE(rig.seen.isEmpty());
}

TEST(StatusServer, ASilentConnectionIsClosedAndTheCountIsCapped)
{
    ServerRig rig(300, 2);
    // Idle: a peer that sends half a head and then nothing is closed without an answer.
    HttpExchange e = httpExchange(rig.port(), {{"GET / HTTP/1.1\r\n"}, false, 10'000});
    EXPECT_TRUE(e.closed);
    EXPECT_TRUE(e.reply.isEmpty());

    // Two silent peers fill the server; a third is turned away at once, and a place comes free
    // when one goes.
    ServerRig capped(60'000, 2);
    QList<int> silent;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(capped.port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        silent << fd;
    }
    for (int spin = 0; spin < 500 && capped.server->connections() < 2; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(capped.server->connections(), 2);
    e = httpExchange(capped.port(), {{get("/")}, false, 5000});
    EXPECT_TRUE(e.closed);
    EXPECT_TRUE(e.reply.isEmpty());
    ::close(silent.takeFirst());
    for (int spin = 0; spin < 500 && capped.server->connections() > 1; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(httpGet(capped.port(), "/").status(), 200);
    ::close(silent.takeFirst());
}

TEST(StatusServer, TheHeadlessListenerFailsOnAPortInUse)
{
    ServerRig rig;
    EXPECT_FALSE(rig.server->serveAlso(rig.port()));
    StatusServer other({});
    // A free port: find one by binding and letting it go.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 free = probe.serverPort();
    probe.close();
    EXPECT_TRUE(other.serveAlso(free));
}
