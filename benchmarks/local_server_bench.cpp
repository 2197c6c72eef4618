// The local server under load next to nginx: wrk against "/status.json" and "/" of our server
// (the real router and status page over a data home of twenty missions) and against nginx
// serving the same bytes as static files on another loopback port, in one run, turn about.
// Both servers close the connection after each answer (ours always does), so wrk opens one
// connection per request on both sides. Prints requests per second, the 99th percentile
// latency and the connections refused (wrk's socket errors: connect, read, write, timeout) for
// each, medians over the rounds, and our rate as a share of nginx's.
//
// Run: build/benchmarks/bench_local_server_bench [--rounds N] [--seconds S]
// Needs wrk and nginx (scripts/setup installs both). Everything stays on 127.0.0.1, and every
// load run is bounded by wrk's -d.
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/phone/status_page.h"
#include "base/phone/status_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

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
    double p99ms = 0;
    double refused = 0; // socket errors of every kind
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
WrkFigures wrk(quint16 port, const QString& path, int seconds)
{
    QProcess p;
    p.start(QStringLiteral("wrk"),
            {QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d%1s").arg(seconds),
             QStringLiteral("--latency"), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    p.waitForStarted();
    while (p.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    WrkFigures f;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    const auto p99 = QRegularExpression(QStringLiteral("\\s99%\\s+(\\S+)")).match(out);
    const auto errors = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    const auto socket
        = QRegularExpression(QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
              .match(out);
    if (socket.hasMatch())
        for (int i = 1; i <= 4; ++i)
            f.refused += socket.captured(i).toDouble();
    if (rps.hasMatch())
        f.rps = rps.captured(1).toDouble();
    if (p99.hasMatch())
        f.p99ms = wrkMs(p99.captured(1));
    if (errors.hasMatch() || !rps.hasMatch())
        std::fprintf(stderr, "wrk %s: %s\n", qPrintable(path), qPrintable(out));
    return f;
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
    int rounds = 3, seconds = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::clamp(args[i + 1].toInt(), 1, 60);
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
                                  "events { worker_connections 256; }\n"
                                  "http { access_log off; keepalive_timeout 0; client_body_temp_path %1/body;\n"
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
        QList<double> rps, p99, refused;
    };
    QList<Row> rows{{"ours /status.json", ours, "/status.json", {}, {}, {}},
                    {"nginx /status.json", theirs, "/status.json", {}, {}, {}},
                    {"ours /", ours, "/", {}, {}, {}},
                    {"nginx /", theirs, "/", {}, {}, {}}};
    for (int r = 0; r < rounds; ++r)
        for (Row& row : rows) {
            const WrkFigures f = wrk(row.port, QString::fromLatin1(row.path), seconds);
            row.rps << f.rps;
            row.p99 << f.p99ms;
            row.refused << f.refused;
        }
    nginx.terminate();
    nginx.waitForFinished(5000);

    std::printf("%d rounds of %d s, wrk -t2 -c16, %d missions; page %lld bytes, status.json %lld bytes\n", rounds,
                seconds, kMissions, qint64(StatusPage::page(pd).toUtf8().size()),
                qint64(StatusPage::statusJson(pd).size()));
    std::printf("%-20s %12s %10s %10s\n", "server and path", "requests/s", "p99 ms", "refused");
    for (const Row& row : rows)
        std::printf("%-20s %12.0f %10.2f %10.0f\n", row.what, median(row.rps), median(row.p99), median(row.refused));
    for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
        std::printf("%s: %.2f of nginx's rate\n", rows[i].path,
                    median(rows[i + 1].rps) > 0 ? median(rows[i].rps) / median(rows[i + 1].rps) : 0);
    return 0;
}
