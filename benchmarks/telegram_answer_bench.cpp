// How long the GUI thread stands still while the bridge takes a Bot API answer: a server on
// 127.0.0.1 (on a thread of its own, so its writing costs the GUI thread nothing) answers one
// call with a body of a given size, and a 1 ms timer on the GUI thread records the longest gap
// between its ticks from the call until the answer is handed over. Side by side: the client's
// call (a 50 MB answer is refused as it shows; an 8 MB one is decoded on the thread pool) and,
// as the bridge used to take every answer, the whole body read and parsed on the GUI thread.
// Prints the median longest stall of the rounds, in milliseconds.
//
// Run: build/benchmarks/bench_telegram_answer_bench [--rounds N]
#include "base/telegram/bot_api.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Answers every request with `body`, whatever was asked.
class AnswerServer final : public QObject {
public:
    explicit AnswerServer(QByteArray body) : body_(std::move(body)) {}
    void listen()
    {
        server_ = new QTcpServer(this);
        server_->listen(QHostAddress::LocalHost, 0);
        port = server_->serverPort();
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = buffer->toLower().indexOf("content-length:");
                    const qsizetype length
                        = at >= 0 ? buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15).trimmed().toLongLong()
                                  : 0;
                    if (buffer->size() < end + 4 + length)
                        return;
                    buffer->clear();
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body_.size()) + "\r\n\r\n");
                    s->write(body_);
                    s->disconnectFromHost();
                });
            }
        });
    }
    std::atomic<quint16> port{0};

private:
    QByteArray body_;
    QTcpServer* server_ = nullptr;
};

// The longest gap between the GUI thread's 1 ms ticks from `start` until it calls back.
double longestStallMs(const std::function<void(std::function<void()> finished)>& start)
{
    bool done = false;
    return benchsupport::stall([&] { start([&] { done = true; }); }, [&] { return done; }, [] {}).worstMs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray answerOf(qint64 bytes)
{
    QByteArray head = R"({"ok":true,"result":[{"update_id":1,"message":{"text":")";
    QByteArray tail = R"("}}]})";
    return head + QByteArray(std::max<qint64>(0, bytes - head.size() - tail.size()), 'x') + tail;
}

struct Served {
    QThread thread;
    AnswerServer* server;
    explicit Served(qint64 bytes) : server(new AnswerServer(answerOf(bytes)))
    {
        server->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            server, [s = server] { s->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~Served()
    {
        QMetaObject::invokeMethod(
            server, [s = server] { delete s; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port.load()); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf("--rounds"); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());

    struct Case {
        const char* name;
        qint64 bytes;
        bool client; // through BotApi; else read whole and parsed on the GUI thread
    };
    const Case cases[] = {
        {"50 MB answer, BotApi (refused as it shows)", 50LL * 1024 * 1024, true},
        {"8 MB answer, BotApi (decoded on the pool)", 8LL * 1024 * 1024, true},
        {"50 MB answer, read whole and parsed on the GUI thread (as before)", 50LL * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        Served served(c.bytes);
        std::vector<double> stalls;
        for (int r = 0; r < rounds; ++r) {
            if (c.client) {
                BotApi api(served.base());
                api.setLog([](const QString&) {});
                api.setToken(QStringLiteral("1:bench"));
                stalls.push_back(longestStallMs([&](std::function<void()> finished) {
                    api.call(QStringLiteral("getUpdates"), {}, true, &api,
                             [finished](std::optional<QJsonObject>) { finished(); });
                }));
            } else {
                QNetworkAccessManager http;
                stalls.push_back(longestStallMs([&](std::function<void()> finished) {
                    QNetworkRequest request(QUrl(served.base() + "/bot1:bench/getUpdates"));
                    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                    QNetworkReply* reply = http.post(request, QByteArray("{}"));
                    QObject::connect(reply, &QNetworkReply::finished, [reply, finished] {
                        reply->deleteLater();
                        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
                        (void)doc;
                        finished();
                    });
                }));
            }
        }
        std::printf("%-70s longest GUI stall, median of %d: %.1f ms\n", c.name, rounds, median(stalls));
        std::fflush(stdout);
    }
    return 0;
}
