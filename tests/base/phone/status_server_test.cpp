// The local server over a real socket on 127.0.0.1: the reading of a request, the router, the
// head of every answer, and the bounds that keep a slow, flooding or foreign client out.
#include "base/phone/status_server.h"
#include "base/phone/phone_talk.h"
#include "base/phone/talk_library.h"
#include "support/http_peer.h"
#include "support/nginx_forwarder.h"
#include "support/slow_flood.h"
#include "support/test_paths.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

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
    // Asked through featureOn, so a test can switch features while the server runs.
    QSet<Feature> on{Feature::webStatus, Feature::phone};
    // The requests that reached the phone or talk handler, in the order they were handled. Pages,
    // scripts and refusals add nothing to it.
    QList<HttpRequest> seen;
    int handlerStatus = 200;
    std::unique_ptr<StatusServer> server;
    QStringList log;
    QTemporaryDir library; // the talk page's scripts

    // tune runs after the defaults are set and before the server is built, so a test replaces only
    // the parts it is about.
    explicit ServerRig(const std::function<void(StatusServer::Deps&)>& tune = {})
    {
        StatusServer::Deps d;
        d.featureOn = [this](Feature f) { return on.contains(f); };
        // Calls back at once with one name. The forwarder test replaces this with a lookup whose
        // answer comes later.
        d.overlayNames = [](const std::function<void(QStringList)>& done) { done({"mac.tail1234.ts.net"}); };
        const auto echo = [this](const QString& who) {
            // who is copied into the inner handler, because the reference passed to echo ends with
            // that call.
            return [this, who](const HttpRequest& r, StatusServer::Done done) {
                seen.append(r);
                QJsonObject q;
                for (auto it = r.query.begin(); it != r.query.end(); ++it)
                    q.insert(it.key(), it.value());
                // An absent bearer is echoed as null, so a test can tell it from an empty string.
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
        // Reads the folder at each request, so scripts written after the server started are still
        // found.
        d.talkLibrary = [this](const QString& name) { return TalkLibrary(library.path()).answer(name); };
        d.page = [] { return QByteArray("<p>page</p>"); };
        d.statusJson = [] { return QByteArray("{\"up\": 0}"); };
        d.log = [this](const QString& line) { log << line; };
        d.port = 0;
        if (tune)
            tune(d);
        server = std::make_unique<StatusServer>(d);
        server->start();
    }
    quint16 port() const { return server->boundPorts().value(0); }
    // A body that is not JSON gives an empty object, so "who" is empty for pages and refusals. The
    // routing test relies on that.
    QJsonObject echoed(const HttpExchange& e) const { return QJsonDocument::fromJson(e.body()).object(); }
};

// head takes whole header lines, each with its own line ending; the blank line that ends the head
// is added here.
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
    // Starting twice must neither open a second listener nor write a second log line.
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
    // Pins the reply byte for byte, the order of the headers included. The length 11 is that of
    // "<p>page</p>".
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
        // The echo handler answers with this number, so one route can show the status line for
        // each case.
        rig.handlerStatus = c.status;
        EXPECT_EQ(httpGet(rig.port(), "/pippet/x").statusLine(), c.line);
    }
}

TEST(StatusServer, AnAnswerLargerThanTheSocketTakesArrivesWholeInOrder)
{
    // Far more than a loopback socket's buffers hold: the answer goes out in many writes as the
    // peer reads, the head first, then the body from wherever the last write stopped.
    QByteArray page(8 << 20, '\0');
    // Each byte depends on its position: the first term repeats after 26 bytes, and the second
    // shifts the pattern after each 4,093. A block that was lost, repeated or swapped would show,
    // where a constant fill would hide it.
    for (qsizetype i = 0; i < page.size(); ++i)
        page[i] = char('a' + (i * 7 + i / 4093) % 26);
    ServerRig rig([&page](StatusServer::Deps& d) { d.page = [&page] { return page; }; });
    const HttpExchange e = httpGet(rig.port(), "/");
    EXPECT_TRUE(e.closed);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                            + QByteArray::number(page.size())
                            + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    // The size comes first, so a short reply stops here with two numbers before any content is
    // compared.
    ASSERT_EQ(e.reply.size(), head.size() + page.size());
    EXPECT_EQ(e.reply.left(head.size()), head);
    // Compared inside EXPECT_TRUE, so a failure does not print 8 MiB of text.
    EXPECT_TRUE(e.reply.mid(head.size()) == page) << "the body arrived changed";
}

TEST(StatusServer, RoutesByPathMethodAndFeature)
{
    ServerRig rig;
    // The two refusals tell two stages apart: 403 where no accepted Host could be read, as with
    // the head that is not UTF-8, and 404 where the Host was fine but no route matched.
    // "/pip%70et" decodes to "/pippet", so the path is decoded before it is routed, and
    // "/talkative" shows that "/talk" has to end there or go on with a slash.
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
        {"a header's name in capitals",
         {Feature::webStatus},
         "GET / HTTP/1.1\r\nHOST: LocalHost\r\n\r\n",
         200,
         "<p>page</p>"},
        // U+017F, the long s, folds to "s" but lowers to itself: "Ho\u017Ft" names no host.
        {"a name that only folds to Host",
         {Feature::webStatus},
         "GET / HTTP/1.1\r\nHo\xc5\xbft: localhost\r\n\r\n",
         403,
         "forbidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.on = c.on;
        const HttpExchange e = httpExchange(rig.port(), {{c.request}});
        EXPECT_EQ(e.status(), c.status);
        const QByteArray who = rig.echoed(e).value("who").toString().toUtf8();
        // An echoed request is judged by the handler's name, any other by its body, so one column
        // serves for both.
        EXPECT_EQ(who.isEmpty() ? e.body() : who, c.who);
    }
}

TEST(StatusServer, ServesOnlyTheTalkPagesOwnScriptsByName)
{
    ServerRig rig;
    for (const auto& [name, type] : TalkLibrary::files()) {
        QFile f(rig.library.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each script holds its own name, so the body of an answer shows which file was sent.
        f.write(name.toUtf8());
    }
    // It lies in the folder but is not on the list, so its 404 shows that being there is not
    // enough.
    QFile other(rig.library.filePath("other.js"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not one of them");
    other.close();

    HttpExchange e = httpExchange(rig.port(), {{get("/talk-lib/ort-wasm-simd-threaded.wasm")}});
    EXPECT_EQ(e.status(), 200);
    // Browsers compile WebAssembly while it streams in only when it has this content type.
    EXPECT_TRUE(e.head().contains("Content-Type: application/wasm\r\n")) << e.head().constData();
    EXPECT_EQ(e.body(), "ort-wasm-simd-threaded.wasm");
    // The query is no part of the script's name.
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
        // Both paths with dots would lead back to a listed script if they were resolved, so a 404
        // means that the text after the prefix must itself be a listed name.
        EXPECT_EQ(httpExchange(rig.port(), {{c.request}}).status(), 404);
    }
    EXPECT_TRUE(rig.seen.isEmpty()) << "the talk routes never see them";
}

TEST(StatusServer, ReadsTheTargetQueryAndBearerAsTheHandlersExpect)
{
    ServerRig rig;
    // The requests go to the echo handler, so what is compared is the server's reading of them. In
    // "na%6De=%2Bx+y" the name decodes to "name" and %2B to a plus, while the bare plus stays as
    // it is, giving "+x+y". Form decoding would have made it a space.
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
        {"a plain path as sent, its dots kept", get("/pippet/a-b_c~d/./e.f"), {{"path", "/pippet/a-b_c~d/./e.f"}}},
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
    // The handler must wait for the tenth byte: run after "hello", it would have echoed half the
    // body.
    EXPECT_EQ(rig.echoed(e).value("body"), "helloworld");
    // Four bytes of ten, then the peer finishes sending: answered with the four.
    e = httpExchange(rig.port(),
                     {{"POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabcd"}, true});
    // A peer that has finished sending cannot supply the other six bytes, so waiting for them
    // would gain nothing.
    EXPECT_EQ(rig.echoed(e).value("body"), "abcd");
    // A head ending exactly where its piece ends, without a length, is answered at once.
    e = httpExchange(rig.port(), {{get("/pippet/x")}, false, 5000});
    EXPECT_EQ(e.status(), 200);
}

TEST(StatusServer, AHeadPastItsLimitIsDroppedUnlessItCameWhole)
{
    ServerRig rig;
    // A single header of about 70,000 bytes, used first in a head that stays open and then in one
    // that is complete.
    const QByteArray filler = "X-Filler: " + QByteArray(70'000, 'a') + "\r\n";
    HttpExchange e = httpExchange(rig.port(), {{"GET /pippet/x HTTP/1.1\r\nHost: localhost\r\n" + filler}});
    EXPECT_TRUE(e.closed);
    EXPECT_TRUE(e.reply.isEmpty()) << "no answer without the blank line";
    // Only the blank line is new. With it the same long head is served, so the limit bears on a
    // head whose end has not been found.
    e = httpExchange(rig.port(), {{"GET /pippet/x HTTP/1.1\r\nHost: localhost\r\n" + filler + "\r\n"}});
    EXPECT_EQ(e.status(), 200);
    // A peer gone before the head ended gets nothing.
    e = httpExchange(rig.port(), {{"GET / HTTP/1.1\r\nHost: local"}, true});
    EXPECT_TRUE(e.reply.isEmpty());
}

TEST(StatusServer, ABodyPastItsRoutesLimitIsRefusedWithoutBeingRead)
{
    // Each handler says what its route of a head takes; here a phone known by its bearer sends
    // audio, everyone else a few KiB.
    ServerRig rig([](StatusServer::Deps& d) {
        // 4 << 20 is 4,194,304 bytes. The choice is made from the head alone, before there is a
        // body to look at.
        d.pippetBody = [](const HttpRequest& r) { return r.bearer == "known" ? 4 << 20 : HttpReader::smallBody; };
        d.talkBody
            = [](const HttpRequest& r) { return r.query.value("t") == "good" ? 4 << 20 : HttpReader::smallBody; };
    });
    // Builds only the head. The body is sent as a separate piece, so the declared and the sent
    // length can differ.
    const auto post = [](const QByteArray& target, qint64 length, const QByteArray& head = {}) {
        return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\n" + head
               + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    const qint64 small = HttpReader::smallBody, audio = 4 << 20;
    // length is what is really sent. "past the audio limit" declares one byte too many and sends
    // none, so its 413 has to come from the declared length. The foreign host gets 413 although
    // t=good would allow 4 MiB: only the small limit applies to it, and the size is judged before
    // the 403 for its name.
    const struct {
        const char* what;
        QByteArray head;
        qint64 length;
        int status;
    } cases[] = {
        {"pairing at its limit", post("/pippet/pair", small), small, 200},
        {"pairing past it", post("/pippet/pair", small + 1), small + 1, 413},
        {"a stranger's audio", post("/pippet/call/chunk", small + 1), small + 1, 413},
        {"a known phone's audio", post("/pippet/call/chunk", audio, "Authorization: Bearer known\r\n"), audio, 200},
        {"past the audio limit", post("/pippet/call/chunk", audio + 1, "Authorization: Bearer known\r\n"), 0, 413},
        {"talk audio with the link", post("/talk/chunk?t=good", audio), audio, 200},
        {"talk audio without it", post("/talk/chunk?t=bad", small + 1), small + 1, 413},
        {"the status page", post("/status.json", small + 1), small + 1, 413},
        {"a foreign host",
         "POST /talk/chunk?t=good HTTP/1.1\r\nHost: attacker.example\r\nContent-Length: "
             + QByteArray::number(small + 1) + "\r\n\r\n",
         small + 1, 413},
        {"the old limit", post("/pippet/pair", 25'000'000), 3, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the count below is of this request alone.
        rig.seen.clear();
        const HttpExchange e = httpExchange(rig.port(), {{c.head, QByteArray(c.length, 'a')}, false, 20'000});
        EXPECT_EQ(e.status(), c.status) << e.statusLine().constData();
        if (c.status == 413) {
            EXPECT_EQ(e.statusLine(), "HTTP/1.1 413 Payload Too Large");
            EXPECT_TRUE(rig.seen.isEmpty()) << "no handler saw it";
        } else {
            ASSERT_EQ(rig.seen.size(), 1);
            // At the limit exactly, the body must arrive in full: the bound is inclusive.
            EXPECT_EQ(rig.seen.first().body.size(), c.length);
        }
    }
}

TEST(StatusServer, OnlyRequestsNamingThisMachineAreServed)
{
    ServerRig rig;
    // The name is compared whole and in any case, with a port left aside. A known name at the
    // front of a longer one is not enough, and neither is a header whose name merely ends in
    // "Host".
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
        if (c.status == 403) {
            EXPECT_EQ(e.body(), "forbidden");
        }
    }
    EXPECT_TRUE(rig.seen.isEmpty());
}

TEST(StatusServer, TheTailnetsNamesAreServedThroughAForwarderThatKeepsTheHost)
{
    // The overlay network's own tool, as the tests stand it in, says this machine's names.
    QTemporaryDir bin;
    const QString tool = bin.filePath("tailscale");
    // Copied into a folder of this test's own, where says() can rewrite the status.out beside it
    // and so change what the tool reports.
    ASSERT_TRUE(QFile::copy(support::fixture("/fake_tailscale/tailscale"), tool));
    const auto says = [&bin](const QByteArray& status) {
        QFile f(bin.filePath("status.out"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(status);
    };
    // The reported name has capitals and a trailing dot. The hosts tried below are accepted
    // without the dot, in either case and with a port, as are the short name and both addresses.
    says(R"({"BackendState":"Running","Self":{"DNSName":"Linux-Box.tail1234.ts.net.","HostName":"linux-box",)"
         R"("TailscaleIPs":["100.101.102.103","fd7a:115c:a1e0::1"]}})");
    ServerRig rig([&tool](StatusServer::Deps& d) {
        d.overlayNames
            = [tool](std::function<void(QStringList)> done) { PhoneTalk::askTailnetNames(tool, std::move(done)); };
    });
    // Requests now reach the server from the forwarder on this machine, so the peer's address says
    // nothing about who asked. The Host header has to decide.
    support::NginxForwarder serve(rig.port());
    ASSERT_TRUE(serve.ready()) << serve.errors().constData();
    // The request ends after a complete header line; the Host and the closing blank line are added
    // here.
    const auto via = [&](const QByteArray& host, const QByteArray& request) {
        return httpExchange(serve.port(), {{request + "Host: " + host + "\r\n\r\n"}});
    };
    // The tool answers some time after the start, and until then its names are refused, so the
    // test asks again until one is served.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return via("linux-box.tail1234.ts.net", "GET / HTTP/1.1\r\n").status() == 200; }, 10'000))
        << "the names are asked at start";
    const struct {
        const char* what;
        QByteArray request;
        const char* who;
    } routes[] = {
        {"the talk page", "GET /talk?t=abc HTTP/1.1\r\n", "talk"},
        {"a talk route", "POST /talk/chunk?t=abc&utt=1&seq=0 HTTP/1.1\r\nContent-Length: 0\r\n", "talk"},
        {"the phone's hello", "GET /pippet/hello HTTP/1.1\r\nAuthorization: Bearer tok\r\n", "pippet"},
        {"pairing", "POST /pippet/pair HTTP/1.1\r\nContent-Length: 0\r\n", "pippet"},
        {"a call route", "POST /pippet/call/turn HTTP/1.1\r\nContent-Length: 0\r\n", "pippet"},
    };
    for (const char* host : {"linux-box.tail1234.ts.net", "LINUX-BOX.tail1234.ts.net:443", "linux-box",
                             "100.101.102.103", "[fd7a:115c:a1e0::1]"})
        for (const auto& r : routes) {
            SCOPED_TRACE(std::string(host) + ", " + r.what);
            const HttpExchange e = via(host, r.request);
            EXPECT_EQ(e.status(), 200) << e.reply.constData() << serve.errors().constData();
            EXPECT_EQ(rig.echoed(e).value("who").toString(), r.who);
        }
    // Names and addresses close to the right ones: the tailnet's suffix without a machine, and an
    // address that differs only in its last number.
    for (const char* foreign :
         {"attacker.example", "linux-box.attacker.example", "tail1234.ts.net", "100.101.102.104"}) {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(via(foreign, "GET /talk?t=abc HTTP/1.1\r\n").status(), 403);
    }

    // The machine is renamed on the tailnet: the new name once the network changes, not the old.
    says(
        R"({"BackendState":"Running","Self":{"DNSName":"renamed.tail1234.ts.net.","TailscaleIPs":["100.101.102.103"]}})");
    // A changed answer from the tool has no effect by itself; this call makes the server ask
    // again.
    rig.server->overlayChanged();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return via("renamed.tail1234.ts.net", "GET / HTTP/1.1\r\n").status() == 200; }, 10'000));
    // Checked after the new name is known to work, because only then is the new list in place. The
    // old name is refused, so the list is replaced and not added to.
    EXPECT_EQ(via("linux-box.tail1234.ts.net", "GET / HTTP/1.1\r\n").status(), 403);
}

TEST(StatusServer, ClientsInParallelAreAllAnswered)
{
    // Each client asks again the moment its answer is in, as a browser or wrk does: the places
    // of answered connections come free at once, so none is ever refused.
    ServerRig rig;
    // 16 clients with 500 requests each: 8,000 answers are expected, and a single refusal fails
    // the test.
    constexpr int kClients = 16, kEach = 500;
    // Raised by several client threads at once, so it has to be atomic.
    std::atomic<int> answered{0};
    QList<std::function<void()>> clients;
    for (int c = 0; c < kClients; ++c)
        clients << [&] {
            for (int i = 0; i < kEach; ++i)
                if (support::blockingExchange(rig.port(), {{get("/status.json")}}).status() == 200)
                    ++answered;
        };
    // The server answers on the test's thread, so clients that block need threads of their own.
    support::whileServing(clients);
    EXPECT_EQ(answered, kClients * kEach) << kClients * kEach - answered << " refused";
}

TEST(StatusServer, AHeadAndABodyMustBeInWithinTheirTimeHoweverTheyTrickle)
{
    // One second for the whole head, short enough that the slow peers below overrun it many times.
    ServerRig rig([](StatusServer::Deps& d) { d.headMs = 1000; });
    const QByteArray head = "POST /pippet/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n";
    const struct {
        const char* what;
        QByteArray first;  // sent at once
        // At 50 ms a byte the head's 208 bytes would take 10.4 s and the body's 100 bytes 5 s,
        // both far beyond the limit. A timer that began again at each byte would never fire.
        QByteArray slowly; // then a byte every 50 ms, each one a sign of life
    } cases[] = {
        {"a head", "GET / HTTP/1.1\r\n", "X-Slow: " + QByteArray(200, 'a')},
        {"a small body", head, QByteArray(100, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpExchange e;
        // Kept outside the client's function, so the count can be read once the exchange is over.
        int sent = 0;
        support::whileServing({[&] {
            const int fd = support::connectLoopback(rig.port());
            if (fd < 0)
                return;
            ::send(fd, c.first.constData(), size_t(c.first.size()), MSG_NOSIGNAL);
            char byte;
            for (; sent < c.slowly.size(); ++sent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // A result of 0 is the server's orderly close; a failed send is a connection that
                // was reset. MSG_NOSIGNAL keeps such a send from ending the whole test with
                // SIGPIPE.
                if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0
                    || ::send(fd, c.slowly.constData() + sent, 1, MSG_NOSIGNAL) != 1) {
                    e.closed = true;
                    break;
                }
            }
            ::close(fd);
        }});
        EXPECT_TRUE(e.closed) << "still open after " << sent << " bytes in " << sent * 50 << " ms";
        // Three quarters are 156 bytes of the head or 75 of the body, while a limit of 1 s is
        // reached after about 20. The gap leaves room for a slow machine.
        EXPECT_LT(sent, c.slowly.size() * 3 / 4) << "closed near its time, not at the peer's pace";
    }
    // A request that was cut off must not reach a handler with part of its body.
    EXPECT_TRUE(rig.seen.isEmpty());
}

TEST(StatusServer, AFullServerClosesItsOldestUnfinishedHeadForANewcomer)
{
    ServerRig rig([](StatusServer::Deps& d) {
        d.connectionLimit = 2;
        // A minute, so a connection that closes during this test was closed for want of room and
        // not by its timer.
        d.headMs = 60'000;
    });
    QList<int> silent;
    for (int i = 0; i < 2; ++i) {
        const int fd = support::connectLoopback(rig.port());
        ASSERT_GE(fd, 0);
        silent << fd;
        // Waits until this connection is counted before opening the next, so it is certain which
        // of the two is the older.
        for (int spin = 0; spin < 500 && rig.server->connections() <= i; ++spin)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(rig.server->connections(), 2);
    // With both places taken, this request can be served only if one of the silent connections
    // gives way.
    EXPECT_EQ(httpGet(rig.port(), "/").status(), 200) << "the newcomer is answered";
    char byte;
    // If the server did not close the connection, the read below would block for ever. With this
    // it gives up after 5 s and the check fails.
    timeval tv{5, 0};
    ::setsockopt(silent[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // 0 means that the other side closed the connection.
    EXPECT_EQ(::recv(silent[0], &byte, 1, 0), 0) << "the oldest silent one was closed for it";
    // -1 without waiting means there is nothing to read and no close either.
    EXPECT_EQ(::recv(silent[1], &byte, 1, MSG_DONTWAIT), -1) << "the younger one is still open";
    for (const int fd : silent)
        ::close(fd);
}

TEST(StatusServer, AFullServerReadsARequestThatCameInMeanwhileBeforeTakingItForASilentOne)
{
    ServerRig rig([](StatusServer::Deps& d) {
        // A single place, so the newcomer can be taken only at the expense of the client that is
        // already there.
        d.connectionLimit = 1;
        d.headMs = 60'000;
    });
    // A client connected, and was accepted before its request came.
    const int client = support::connectLoopback(rig.port());
    ASSERT_GE(client, 0);
    // The client must be accepted while it is still silent; otherwise the server would read its
    // request straight away and the case would not arise.
    for (int spin = 0; spin < 500 && rig.server->connections() == 0; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(rig.server->connections(), 1);
    // Its request and a silent newcomer arrive together: the newcomer's accepting must not
    // close the client whose request is waiting to be read.
    const QByteArray request("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // The event loop does not run between this send and the newcomer's connect, so the server
    // finds both in its next turn.
    ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    // The kernel completes a connect on loopback before the server accepts it, so this does not
    // block although the server is idle.
    const int silent = support::connectLoopback(rig.port());
    ASSERT_GE(silent, 0);
    QByteArray answer;
    bool ended = false;
    // Server and client share this thread, so the loop takes turns: first the server's events,
    // then a read that does not wait.
    for (int spin = 0; spin < 1000 && !ended; ++spin) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            answer.append(buffer, n);
        // Ends at the server's close or at a real error. EAGAIN only means that nothing has come
        // yet.
        ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).constData();
    ::close(client);
    ::close(silent);
}

TEST(StatusServer, AClientTakenBeforeItsRequestCameIsAnsweredBeforeTheNewcomersTakenAfterIt)
{
    // The default limits apply here, so there is room for all four clients and only the order is
    // at stake.
    ServerRig rig;
    // A client taken as it connected, before it wrote its request, as wrk's and a browser's are.
    const int early = support::connectLoopback(rig.port());
    ASSERT_GE(early, 0);
    for (int spin = 0; spin < 500 && rig.server->connections() == 0; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(rig.server->connections(), 1);
    // Its request comes, and so do three newcomers with theirs, before the server's next turn:
    // the newcomers are taken first in that turn, each answered as it is taken.
    const auto send = [](int fd, const QByteArray& bytes) {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    };
    // From here until all three newcomers have sent, the event loop does not run, so the four
    // requests are waiting together when it does.
    ASSERT_TRUE(send(early, get("/pippet/early")));
    QList<int> fds{early};
    for (int i = 0; i < 3; ++i) {
        const int fd = support::connectLoopback(rig.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send(fd, get("/pippet/newcomer-" + QByteArray::number(i))));
        fds << fd;
    }
    // The loop runs only until four requests were handled; the bound on turns keeps a lost one
    // from hanging the test.
    for (int spin = 0; spin < 500 && rig.seen.size() < 4; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QStringList order;
    for (const HttpRequest& r : rig.seen)
        order << r.path;
    // The paths stand in the order in which the handler ran. The client taken first must also come
    // first, and the newcomers follow in the order they connected.
    EXPECT_EQ(order.join(' ').toStdString(), "/pippet/early /pippet/newcomer-0 /pippet/newcomer-1 /pippet/newcomer-2");
    for (const int fd : fds)
        ::close(fd);
}

namespace {

// `count` peers on one thread of their own, each sending a head that never ends a byte every
// `everyMs`, and connecting again whenever the server closes it, until this goes.
class Tricklers {
public:
    Tricklers(quint16 port, int count, int everyMs)
    {
        // Started in the constructor's body, when closed and stop_ already have their values: the
        // thread reads them from its first pass on.
        thread_ = std::thread([this, port, count, everyMs] {
            struct Slot {
                int fd = -1;
                int at = 0;
                // Left at the clock's epoch, so each peer is due in the first pass and connects at
                // once.
                std::chrono::steady_clock::time_point due;
            };
            std::vector<Slot> peers(static_cast<size_t>(count));
            // There is no blank line, so the head stays unfinished however much of it is sent.
            const QByteArray head = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + QByteArray(60'000, 'a');
            while (!stop_) {
                const auto now = std::chrono::steady_clock::now();
                for (Slot& s : peers) {
                    if (now < s.due)
                        continue;
                    // Set before the work is done, so a peer gets one step per period whether it
                    // sends, fails or connects again.
                    s.due = now + std::chrono::milliseconds(everyMs);
                    char byte;
                    // A peer counts as closed when the read gives 0 or the send fails with
                    // anything but EAGAIN, which only says that the socket's buffer is full.
                    if (s.fd >= 0
                        && (::recv(s.fd, &byte, 1, MSG_DONTWAIT) == 0
                            || (::send(s.fd, head.constData() + s.at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                                && errno != EAGAIN))) {
                        ::close(s.fd);
                        s.fd = -1;
                        ++closed;
                    }
                    // True for a peer not yet connected and for one closed just above, which
                    // therefore comes back in the same pass.
                    if (s.fd < 0) {
                        // Non-blocking, so one slow connect does not hold up the other peers on
                        // this thread.
                        s.fd = support::connectLoopback(port, SOCK_NONBLOCK);
                        // A new connection starts again at the first byte of the head.
                        s.at = 0;
                    } else {
                        ++s.at;
                    }
                }
                // The pause keeps the thread from spinning. It also sets how exactly everyMs is
                // kept: to about 10 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            for (const Slot& s : peers)
                if (s.fd >= 0)
                    ::close(s.fd);
        });
    }
    ~Tricklers()
    {
        // The flag must come before the join, which waits for the loop to see it. Without the
        // join, destroying a running std::thread would end the program.
        stop_ = true;
        thread_.join();
    }
    // Written by the peers' thread and read by the test, hence atomic.
    std::atomic<int> closed{0}; // connections the server closed

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST(StatusServer, SlowAndSilentClientsCannotKeepAClientOut)
{
    // 500 peers trickling a head a byte a second and 2000 that connect and say nothing, all
    // on loopback as the overlay network's forwarder is, while a client asks twice a second.
    ServerRig rig;
    Tricklers tricklers(rig.port(), 500, 1000);
    std::atomic<bool> idleDone{false};
    QList<int> idle;
    constexpr int kAsks = 20;
    int answered = 0;
    qint64 slowestMs = 0;
    support::whileServing(
        {[&] {
             // These 2,000 never send a byte. Their descriptors are kept so that the connections
             // stay open on this side until the test ends.
             for (int i = 0; i < 2000; ++i) {
                 const int fd = support::connectLoopback(rig.port());
                 idle << fd;
             }
             idleDone = true;
         },
         [&] {
             // 20 requests with 500 ms before each take at least 10 s, so the client is tried both
             // while the silent peers arrive and long after.
             for (int i = 0; i < kAsks; ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(500));
                 const auto start = std::chrono::steady_clock::now();
                 const HttpExchange e = support::blockingExchange(rig.port(), {{get("/status.json")}});
                 // Measured for the printed line only. No limit is set on it, since it depends on
                 // the machine.
                 slowestMs = std::max<qint64>(slowestMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             std::chrono::steady_clock::now() - start)
                                                             .count());
                 answered += e.status() == 200;
             }
         }});
    std::printf("slowest answer among the slow clients: %lld ms\n", static_cast<long long>(slowestMs));
    // Shows that all the silent peers had been opened by the end, so the client did face the full
    // crowd.
    EXPECT_TRUE(idleDone);
    EXPECT_EQ(answered, kAsks);
    EXPECT_GT(tricklers.closed, 0) << "the trickling peers were closed to make room";
    // Room is made by closing connections; the server must not go over its limit to take a
    // newcomer in.
    EXPECT_LE(rig.server->connections(), StatusServer::connectionLimit);
    for (const int fd : idle)
        ::close(fd);
}

TEST(StatusServer, AClientIsAnsweredWhileSlowPeersReconnectAsFastAsTheyAreClosed)
{
    // A local program keeps 100 connections trickling a byte a second and opens a new one the
    // moment one is closed. A client whose head comes in three segments, 30 ms apart, as over
    // a slow link, must still be answered every time: with room for the whole flood, and on a
    // server too small for it, which closes the peers that sent least for their time.
    const struct {
        const char* what;
        // 16 places for 100 peers mean that most of the flood cannot be held at once, while the
        // default limit is the case with room.
        int limit;
    } cases[] = {{"room for the flood", StatusServer::connectionLimit}, {"a full server", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerRig rig([&](StatusServer::Deps& d) { d.connectionLimit = c.limit; });
        constexpr int kPeers = 100, kAsks = 10;
        support::SlowFlood flood(rig.port(), kPeers);
        int answered = 0;
        support::whileServing({[&] {
            // Waits until at least 100 connections were made, so the first request already meets
            // the flood.
            while (flood.connects < kPeers)
                std::this_thread::yield();
            // The three pieces leave this client's head unfinished for a while too, so the server
            // has to tell it from the slow peers by more than that.
            for (int i = 0; i < kAsks; ++i)
                answered += support::blockingExchange(
                                rig.port(), {{"GET /status.json HTTP/1.1\r\n", "Host: localhost\r\n", "\r\n"}})
                                .status()
                            == 200;
        }});
        EXPECT_EQ(answered, kAsks);
        EXPECT_LE(rig.server->connections(), c.limit);
        // Closings are required only where the flood cannot fit. With room for it, none need
        // happen.
        if (c.limit < kPeers) {
            EXPECT_GT(flood.closed, 0) << "the slow peers were closed to make room";
        }
    }
}

TEST(StatusServer, TheHeadlessListenerFailsOnAPortInUseAndStartsAgainAfterServing)
{
    ServerRig rig;
    // The rig's own server already listens on this port, so the call must report failure rather
    // than share it.
    EXPECT_FALSE(rig.server->serveAlso(rig.port()));
    // A free port: find one by binding and letting it go.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read before the close, after which the probe no longer has a port to report.
    const quint16 free = probe.serverPort();
    probe.close();
    StatusServer::Deps d;
    d.featureOn = [](Feature f) { return f == Feature::webStatus; };
    d.page = [] { return QByteArray("<p>page</p>"); };
    d.overlayNames = [](const std::function<void(QStringList)>& done) { done({"linux-box.tail1234.ts.net"}); };
    // Held by pointer, so the test can end this server and then bind the same port again.
    auto first = std::make_unique<StatusServer>(d);
    ASSERT_TRUE(first->serveAlso(free));
    // Served and closed by the server first: these connections wait out TIME-WAIT on the port.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(httpGet(free, "/").status(), 200);
    // Destroying the server gives the port up, which the next one needs.
    first.reset();
    StatusServer again(d);
    EXPECT_TRUE(again.serveAlso(free)) << "the server's own closed connections do not hold the port";
    EXPECT_EQ(httpGet(free, "/").status(), 200);
    // httpGet names localhost itself, so this sends a tailnet name by hand.
    EXPECT_EQ(httpExchange(free, {{"GET / HTTP/1.1\r\nHost: linux-box.tail1234.ts.net\r\n\r\n"}}).status(), 200)
        << "the serve mode knows the tailnet's names too";
    StatusServer third(d);
    // again is still listening. Reusing a port left by closed connections must not go so far that
    // two live servers share it.
    EXPECT_FALSE(third.serveAlso(free)) << "a second server on the port still fails";
}
