// The local server under load next to nginx: wrk against "/status.json" and "/" of our server
// (the real router and status page over a data home of twenty missions) and against nginx
// serving the same bytes as static files on another loopback port, in one run, turn about.
// Both servers close the connection after each answer (ours always does), so wrk opens one
// connection per request on both sides. Prints requests per second, the median and 99th
// percentile latency and the errors (wrk's socket errors: connect, read, write, timeout, and
// answers other than 2xx) for each, medians over the rounds, and our rate as a share of nginx's.
//
// Then each server under a flood of slow peers that reconnect the moment they are closed
// (100 and 500 of them, a byte a second each), while a client asks for "/status.json" about
// four times a second, its head in two segments 30 ms apart as over a slow link, each ask given
// 2 s: the share of its asks answered. nginx has one worker
// and the same 5 s for a head as ours.
//
// Run: build/benchmarks/bench_local_server_bench [--rounds N] [--seconds S] [--flood-seconds F]
// Needs wrk and nginx (scripts/setup installs both). Everything stays on 127.0.0.1, and every
// load run is bounded (wrk's -d, the flood's F of at most 60 s).
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/phone/status_page.h"
#include "base/phone/status_server.h"

#include "../tests/support/slow_flood.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMissions = 20;
constexpr int kRuns = 30;

void benchPut(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

quint16 benchFreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct QuietReporter final : AgentStore::Reporter {
    bool awaits(const QString&) const override { return false; }
    void runsEnded(const QList<AgentStore::Ended>&) override {}
};

struct WrkFigures {
    double rps = 0;
    double p50ms = 0;
    double p99ms = 0;
    double errors = 0; // socket errors of every kind and answers other than 2xx
};

// wrk's latency figure ("1.23ms", "850.00us", "1.10s") in milliseconds.
double wrkMs(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([0-9.]+)(us|ms|s)$")).match(text);
    if (!m.hasMatch())
        return -1;
    const double v = m.captured(1).toDouble();
    return m.captured(2) == QLatin1String("us") ? v / 1000 : m.captured(2) == QLatin1String("s") ? v * 1000 : v;
}

// One bounded wrk run; the event loop turns meanwhile, so our server (on this thread) answers.
// It sleeps until an event comes, as the app's loop does: the loop that polled without sleeping
// kept this thread on a core even while wrk was at nginx.
WrkFigures wrk(quint16 port, const QString& path, int connections, int seconds)
{
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    p.start(QStringLiteral("wrk"),
            {connections > 1 ? QStringLiteral("-t2") : QStringLiteral("-t1"), QStringLiteral("-c%1").arg(connections),
             QStringLiteral("-d%1s").arg(seconds), QStringLiteral("--timeout"), QStringLiteral("2s"),
             QStringLiteral("--latency"), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (p.waitForStarted() && p.state() != QProcess::NotRunning)
        loop.exec();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    WrkFigures f;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    const auto p50 = QRegularExpression(QStringLiteral("\\s50%\\s+(\\S+)")).match(out);
    const auto p99 = QRegularExpression(QStringLiteral("\\s99%\\s+(\\S+)")).match(out);
    const auto errors = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    const auto socket
        = QRegularExpression(QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
              .match(out);
    if (socket.hasMatch())
        for (int i = 1; i <= 4; ++i)
            f.errors += socket.captured(i).toDouble();
    if (errors.hasMatch())
        f.errors += errors.captured(1).toDouble();
    if (rps.hasMatch())
        f.rps = rps.captured(1).toDouble();
    if (p50.hasMatch())
        f.p50ms = wrkMs(p50.captured(1));
    if (p99.hasMatch())
        f.p99ms = wrkMs(p99.captured(1));
    if (!rps.hasMatch())
        std::fprintf(stderr, "wrk %s: %s\n", qPrintable(path), qPrintable(out));
    return f;
}

// One ask for "/status.json" within `ms`, connecting included; whether a 200 came back.
bool ask(quint16 port, int ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    const auto left = [&] {
        return int(
            std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
    };
    const int fd = support::connectLoopback(port, SOCK_NONBLOCK);
    if (fd < 0)
        return false;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, left()) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        ::close(fd);
        return false;
    }
    // The head in two segments 30 ms apart, as over a slow link.
    for (const QByteArray& piece :
         {QByteArray("GET /status.json HTTP/1.1\r\n"), QByteArray("Host: localhost\r\n\r\n")}) {
        if (piece.startsWith("Host"))
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) != piece.size()) {
            ::close(fd);
            return false;
        }
    }
    QByteArray reply;
    for (;;) {
        p = {fd, POLLIN, 0};
        if (::poll(&p, 1, left()) != 1)
            break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, n);
    }
    ::close(fd);
    return reply.startsWith("HTTP/1.1 200");
}

// The share of a client's asks answered while `peers` slow peers flood `port` for `seconds`.
double underFlood(quint16 port, int peers, int seconds)
{
    support::SlowFlood flood(port, peers);
    QEventLoop loop;
    int asked = 0, answered = 0;
    std::thread client([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The flood connects first.
        while (flood.connects < peers && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (std::chrono::steady_clock::now() < end) {
            ++asked;
            answered += ask(port, 2000);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
    return asked > 0 ? double(answered) / asked : 0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3, seconds = 5, floodSeconds = 20;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::clamp(args[i + 1].toInt(), 1, 60);
        if (args[i] == QLatin1String("--flood-seconds"))
            floodSeconds = std::clamp(args[i + 1].toInt(), 1, 60);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
               .isEmpty()) {
        std::fprintf(stderr, "needs wrk and nginx (scripts/setup)\n");
        return 2;
    }

    // Twenty missions, each with thirty finished reports, as a busy home has them.
    QTemporaryDir tmp;
    const QString agents = tmp.path() + QStringLiteral("/home/agents");
    const QDateTime now = QDateTime::currentDateTime();
    for (int m = 0; m < kMissions; ++m) {
        const QString dir = agents + QStringLiteral("/mission-%1").arg(m);
        benchPut(dir + QStringLiteral("/persona.md"), "# Mission\n");
        benchPut(
            dir + QStringLiteral("/mission.json"),
            QStringLiteral(R"({"title": "Mission %1", "schedule": {"everyHours": 2}, "sources": {"reddit": ["cpp"]}})")
                .arg(m)
                .toUtf8());
        for (int r = 0; r < kRuns; ++r) {
            const QString run = dir + QStringLiteral("/runs/")
                                + now.addSecs(-3600 * (r + 1)).toString(QStringLiteral("yyyyMMdd-HHmmss"));
            benchPut(run + QStringLiteral("/kind"), "report\n");
            benchPut(run + QStringLiteral("/status"), "done\n");
            benchPut(run + QStringLiteral("/meta.json"),
                     R"({"total_cost_usd": 0.031, "usage": {"input_tokens": 1200}})");
            benchPut(run + QStringLiteral("/result.md"), QByteArray("## Today\n\n") + QByteArray(1500, 'w') + "\n");
            benchPut(run + QStringLiteral("/input.md"), "Report\n");
        }
    }
    QuietReporter reporter;
    AgentStore::Deps sd;
    sd.home = agents;
    sd.modeFile = tmp.path() + QStringLiteral("/mode");
    sd.clock = &foundation::Clock::system();
    sd.reporter = &reporter;
    sd.featureOn = [](Feature) { return true; };
    sd.personaName = [] { return QStringLiteral("Marlo"); };
    sd.log = [](const QString&) {};
    sd.findClaude = [] { return std::optional<QString>(); };
    AgentStore store(std::move(sd));

    StatusPage::Deps pd;
    pd.store = &store;
    pd.clock = &foundation::Clock::system();
    pd.inTokens = [] { return true; };
    pd.limitsFile = tmp.path() + QStringLiteral("/home/usage/limits.jsonl");
    // As the app counts the store's publications, so the store is read only when it moved.
    quint64 published = 0;
    QObject::connect(&store, &AgentStore::changed, &store, [&published] { ++published; });
    pd.storeRevision = [&published] { return published; };
    pd.cache = std::make_shared<StatusPage::StoreCache>();
    benchPut(pd.limitsFile, "{\"at\": \"now\", \"week\": 41, \"session\": 12}\n");

    StatusServer::Deps d;
    d.featureOn = [](Feature) { return true; };
    // As the app serves them: built from the store at most once a second.
    StatusPage::OncePerSecond page(foundation::Clock::system(), [&pd] { return StatusPage::page(pd).toUtf8(); });
    StatusPage::OncePerSecond json(foundation::Clock::system(), [&pd] { return StatusPage::statusJson(pd); });
    d.page = [&page] { return page.get(); };
    d.statusJson = [&json] { return json.get(); };
    d.port = 0;
    StatusServer server(d);
    server.start();
    const quint16 ours = server.boundPorts().value(0);

    // nginx over the same bytes, answering each request on its own connection as ours does.
    const QString site = tmp.path() + QStringLiteral("/site");
    benchPut(site + QStringLiteral("/index.html"), StatusPage::page(pd).toUtf8());
    benchPut(site + QStringLiteral("/status.json"), StatusPage::statusJson(pd));
    const quint16 theirs = benchFreePort();
    const QString conf = tmp.path() + QStringLiteral("/nginx.conf");
    benchPut(conf, QStringLiteral("worker_processes 1; daemon off; pid %1/nginx.pid; error_log %1/error.log;\n"
                                  "worker_rlimit_nofile 8192; events { worker_connections 4096; }\n"
                                  "http { access_log off; keepalive_timeout 0; client_header_timeout 5s;\n"
                                  "  client_body_temp_path %1/body;\n"
                                  "  proxy_temp_path %1/proxy; fastcgi_temp_path %1/fcgi; uwsgi_temp_path %1/uwsgi;\n"
                                  "  scgi_temp_path %1/scgi;\n"
                                  "  types { text/html html; application/json json; }\n"
                                  "  server { listen 127.0.0.1:%2; root %3; add_header Cache-Control no-store; } }\n")
                       .arg(tmp.path())
                       .arg(theirs)
                       .arg(site)
                       .toUtf8());
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QProcess nginx;
    nginx.start(QStringLiteral("/usr/sbin/nginx"), {QStringLiteral("-c"), conf, QStringLiteral("-p"), tmp.path()});
    nginx.waitForStarted();
    QThread::msleep(300);

    struct Row {
        const char* what;
        quint16 port;
        const char* path;
        int connections;
        QList<double> rps, p50, p99, errors;
    };
    QList<Row> rows{{"ours /status.json", ours, "/status.json", 16, {}, {}, {}, {}},
                    {"nginx /status.json", theirs, "/status.json", 16, {}, {}, {}, {}},
                    {"ours /", ours, "/", 16, {}, {}, {}, {}},
                    {"nginx /", theirs, "/", 16, {}, {}, {}, {}},
                    {"ours /status.json", ours, "/status.json", 1, {}, {}, {}, {}},
                    {"nginx /status.json", theirs, "/status.json", 1, {}, {}, {}, {}},
                    {"ours /status.json", ours, "/status.json", 200, {}, {}, {}, {}},
                    {"nginx /status.json", theirs, "/status.json", 200, {}, {}, {}, {}}};
    for (int r = 0; r < rounds; ++r)
        for (Row& row : rows) {
            const WrkFigures f = wrk(row.port, QString::fromLatin1(row.path), row.connections, seconds);
            row.rps << f.rps;
            row.p50 << f.p50ms;
            row.p99 << f.p99ms;
            row.errors << f.errors;
        }
    struct Flood {
        const char* what;
        quint16 port;
        int peers;
        double answered = 0;
    };
    QList<Flood> floods{{"ours", ours, 100}, {"nginx", theirs, 100}, {"ours", ours, 500}, {"nginx", theirs, 500}};
    for (Flood& f : floods)
        f.answered = underFlood(f.port, f.peers, floodSeconds);
    nginx.terminate();
    nginx.waitForFinished(5000);

    // What a document costs the GUI thread: one that reads the store (once the store has
    // published, or the minute has turned) and one from the read kept (each other second).
    StatusPage::Deps fresh = pd;
    fresh.cache = nullptr;
    QList<double> pageMs, jsonMs, keptMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        StatusPage::page(fresh);
        pageMs << t.nsecsElapsed() / 1e6;
        t.start();
        StatusPage::statusJson(fresh);
        jsonMs << t.nsecsElapsed() / 1e6;
        StatusPage::statusJson(pd);
        t.start();
        StatusPage::statusJson(pd);
        keptMs << t.nsecsElapsed() / 1e6;
    }
    std::printf("one build on the GUI thread, reading the store: the page %.1f ms, status.json %.1f ms; status.json "
                "from the read kept: %.2f ms (medians of 5)\n",
                median(pageMs), median(jsonMs), median(keptMs));
    std::printf("%d rounds of %d s, wrk -t2 (-t1 for one connection), %d missions; page %lld bytes, status.json "
                "%lld bytes\n",
                rounds, seconds, kMissions, qint64(StatusPage::page(pd).toUtf8().size()),
                qint64(StatusPage::statusJson(pd).size()));
    std::printf("%-20s %6s %12s %8s %8s %8s\n", "server and path", "conns", "requests/s", "p50 ms", "p99 ms", "errors");
    for (const Row& row : rows)
        std::printf("%-20s %6d %12.0f %8.2f %8.2f %8.0f\n", row.what, row.connections, median(row.rps), median(row.p50),
                    median(row.p99), median(row.errors));
    for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
        std::printf("%s with %d: %.2f of nginx's rate, p99 %.1f× nginx's\n", rows[i].path, rows[i].connections,
                    median(rows[i + 1].rps) > 0 ? median(rows[i].rps) / median(rows[i + 1].rps) : 0,
                    median(rows[i + 1].p99) > 0 ? median(rows[i].p99) / median(rows[i + 1].p99) : 0);
    std::printf("under a flood of slow peers reconnecting when closed, %d s each, a client asking 4 times a second:\n",
                floodSeconds);
    for (const Flood& f : floods)
        std::printf("%-6s %4d peers: %5.1f %% of its asks answered within 2 s\n", f.what, f.peers, 100 * f.answered);
    return 0;
}
