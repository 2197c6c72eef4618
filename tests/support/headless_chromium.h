#pragma once
// Debian's chromium, headless on a fresh profile, driven over its DevTools protocol through a
// WebSocket: one page, each command answered before the next is sent, the page's events handed
// to the test as they come. Waiting turns this thread's event loop, so a server the test runs
// on it goes on answering the page. Header only: just the tests that link Qt WebSockets use it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <optional>

#include <unistd.h>

namespace support {

class HeadlessChromium {
public:
    static constexpr int commandMs = 30'000;

    // Why chromium can't be run here, or nothing.
    static std::optional<QString> missing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            return QStringLiteral("no chromium on the path (scripts/setup installs it)");
        return std::nullopt;
    }

    // Starts chromium with `flags` besides its own and opens one blank page; failure() says
    // why not.
    explicit HeadlessChromium(const QStringList& flags = {}, int startMs = 60'000)
    {
        if (!profile_.isValid()) {
            failed(QStringLiteral("no folder for a profile"));
            return;
        }
        QStringList args{
            QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            // Nothing leaves the machine: no proxy, no QUIC, no background fetches,
            // updates or sync, no first-run pages.
            QStringLiteral("--no-proxy-server"), QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
            // A page is never slowed as a hidden one would be, and plays nothing aloud.
            QStringLiteral("--disable-background-timer-throttling"), QStringLiteral("--disable-renderer-backgrounding"),
            QStringLiteral("--disable-backgrounding-occluded-windows"), QStringLiteral("--mute-audio"),
            QStringLiteral("--hide-scrollbars"),
            QStringLiteral("--user-data-dir=") + profile_.path() + QStringLiteral("/profile"),
            QStringLiteral("--remote-debugging-port=0")};
        // Chromium's sandbox refuses to start as root.
        if (::geteuid() == 0)
            args << QStringLiteral("--no-sandbox");
        args << flags << QStringLiteral("about:blank");
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(profile_.filePath(QStringLiteral("stderr.log")));
        process_.start(QStringLiteral("chromium"), args);
        if (!process_.waitForStarted(10'000)) {
            failed(QStringLiteral("chromium did not start: ") + process_.errorString());
            return;
        }
        // Its DevTools port is chosen by the system and written into the profile.
        const QString portFile = profile_.path() + QStringLiteral("/profile/DevToolsActivePort");
        QStringList port;
        turnUntil(
            [&] {
                QFile f(portFile);
                if (f.open(QIODevice::ReadOnly))
                    port = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return port.size() >= 2 || process_.state() == QProcess::NotRunning;
            },
            startMs);
        if (port.size() < 2) {
            failed(QStringLiteral("chromium wrote no DevTools port"));
            return;
        }
        // Large answers (screenshots) and commands (scripts) go as single frames.
        socket_.setOutgoingFrameSize(64 << 20);
        socket_.setMaxAllowedIncomingMessageSize(256 << 20);
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) { received(text); });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { wake(); });
        QObject::connect(&socket_, &QWebSocket::connected, [this] { wake(); });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port[0].trimmed(), port[1].trimmed())));
        turnUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState || !alive(); }, startMs);
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            failed(QStringLiteral("no DevTools connection: ") + socket_.errorString());
            return;
        }
        const auto target = sendToBrowser(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}});
        if (!target)
            return;
        const auto attached = sendToBrowser(QStringLiteral("Target.attachToTarget"),
                                            {{"targetId", target->value("targetId")}, {"flatten", true}});
        if (!attached)
            return;
        session_ = attached->value("sessionId").toString();
        for (const char* domain : {"Page.enable", "Network.enable", "Runtime.enable"})
            if (!send(QString::fromLatin1(domain))) {
                session_.clear();
                return;
            }
        if (!send(QStringLiteral("Page.setLifecycleEventsEnabled"), {{"enabled", true}}))
            session_.clear();
    }
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;
    ~HeadlessChromium() { close(); }

    // Chromium runs with its page open and the connection up.
    bool ready() const { return !session_.isEmpty() && alive(); }
    // The first thing that went wrong, with the end of what chromium wrote to its error output.
    QString failure() const
    {
        if (failure_.isEmpty())
            return {};
        QFile f(profile_.filePath(QStringLiteral("stderr.log")));
        const QString err = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).right(3000) : QString();
        return failure_ + QStringLiteral("\nchromium said:\n") + err;
    }

    // Every event of the browser and the page: its method and parameters.
    std::function<void(const QString& method, const QJsonObject& params)> onEvent;

    // A command to the page, its result once answered; nothing (and failure() set) on an error,
    // a lost connection or no answer within `ms`.
    std::optional<QJsonObject> send(const QString& method, const QJsonObject& params = {}, int ms = commandMs)
    {
        return command(method, params, session_, ms);
    }
    std::optional<QJsonObject> sendToBrowser(const QString& method, const QJsonObject& params = {}, int ms = commandMs)
    {
        return command(method, params, {}, ms);
    }

    // The value of a JavaScript expression in the page, a promise awaited; nothing if it threw.
    std::optional<QJsonValue> evaluate(const QString& expression, int ms = commandMs)
    {
        const auto r = send(QStringLiteral("Runtime.evaluate"),
                            {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, ms);
        if (!r)
            return std::nullopt;
        if (r->contains(QLatin1String("exceptionDetails"))) {
            const QJsonObject e = r->value("exceptionDetails").toObject();
            failed(QStringLiteral("the page threw: ") + e.value("exception").toObject().value("description").toString()
                   + QLatin1Char(' ') + e.value("text").toString());
            return std::nullopt;
        }
        return r->value("result").toObject().value("value");
    }

    // Opens `url` in the page and waits for its load event; the document's HTTP status, or
    // nothing.
    std::optional<int> open(const QString& url, int ms = 60'000)
    {
        const auto r = send(QStringLiteral("Page.navigate"), {{"url", url}});
        if (!r)
            return std::nullopt;
        if (r->contains(QLatin1String("errorText"))) {
            failed(QStringLiteral("could not open ") + url + QStringLiteral(": ") + r->value("errorText").toString());
            return std::nullopt;
        }
        const QString loader = r->value("loaderId").toString();
        if (!turnUntil([&] { return loaded_.contains(loader) || !alive(); }, ms) || !statuses_.contains(loader)) {
            failed(QStringLiteral("no load of ") + url);
            return std::nullopt;
        }
        return statuses_.value(loader);
    }

    // A left click as a mouse makes it, at a point of the page in CSS pixels.
    bool click(QPointF at)
    {
        const QJsonObject where{{"x", at.x()}, {"y", at.y()}};
        return mouse("mouseMoved", where) && mouse("mousePressed", where) && mouse("mouseReleased", where);
    }
    // A click in the middle of the element `selector` finds, scrolled into view, once nothing
    // else lies over that point (a sheet still sliding away would take the click).
    bool click(const QString& selector, int ms = 10'000)
    {
        const QString find = QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return null;"
                                            " e.scrollIntoViewIfNeeded(); const r = e.getBoundingClientRect();"
                                            " const x = r.x + r.width / 2, y = r.y + r.height / 2;"
                                            " return e.contains(document.elementFromPoint(x, y)) ? [x, y] : null; })()")
                                 .arg(quoted(selector));
        std::optional<QJsonValue> at;
        turnUntil([&] { return (at = evaluate(find)) && at->isArray(); }, ms);
        if (!at || !at->isArray()) {
            failed(QStringLiteral("nothing to click at ") + selector);
            return false;
        }
        return click(QPointF(at->toArray().at(0).toDouble(), at->toArray().at(1).toDouble()));
    }
    // The mouse wheel turned at a point, `dy` pixels down.
    bool wheel(QPointF at, double dy)
    {
        return mouse("mouseMoved", {{"x", at.x()}, {"y", at.y()}})
               && mouse("mouseWheel", {{"x", at.x()}, {"y", at.y()}, {"deltaX", 0}, {"deltaY", dy}});
    }

    // The page as drawn, as PNG bytes; empty on a failure.
    QByteArray screenshot()
    {
        const auto r = send(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
        return r ? QByteArray::fromBase64(r->value("data").toString().toLatin1()) : QByteArray();
    }

    // `text` as a JavaScript string literal.
    static QString quoted(const QString& text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    }

    // Turns the event loop until `done` holds or `ms` pass; whether it held.
    bool turnUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            const qint64 left = ms - t.elapsed();
            if (left <= 0)
                return done();
            // An answer or an event quits this loop at once; a check every 50 ms sees the rest.
            QEventLoop loop;
            QEventLoop* outer = waiting_;
            waiting_ = &loop;
            QTimer::singleShot(int(std::min<qint64>(left, 50)), &loop, &QEventLoop::quit);
            loop.exec();
            waiting_ = outer;
        }
        return true;
    }

    // Closes the browser and waits for it to end.
    void close()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            socket_.sendTextMessage(QStringLiteral(R"({"id":0,"method":"Browser.close"})"));
            socket_.flush();
        }
        if (!process_.waitForFinished(10'000)) {
            process_.terminate();
            if (!process_.waitForFinished(5'000)) {
                process_.kill();
                process_.waitForFinished(5'000);
            }
        }
        socket_.abort();
    }

private:
    bool alive() const
    {
        return process_.state() != QProcess::NotRunning && socket_.state() != QAbstractSocket::UnconnectedState;
    }
    void failed(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = why;
    }
    void wake()
    {
        if (waiting_)
            waiting_->quit();
    }
    bool mouse(const char* type, QJsonObject event)
    {
        event["type"] = QString::fromLatin1(type);
        if (event["type"] != QLatin1String("mouseMoved") && event["type"] != QLatin1String("mouseWheel")) {
            event["button"] = "left";
            event["buttons"] = event["type"] == QLatin1String("mousePressed") ? 1 : 0;
            event["clickCount"] = 1;
        }
        return send(QStringLiteral("Input.dispatchMouseEvent"), event).has_value();
    }

    std::optional<QJsonObject> command(const QString& method, const QJsonObject& params, const QString& session, int ms)
    {
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            failed(method + QStringLiteral(": no DevTools connection"));
            return std::nullopt;
        }
        const int id = ++lastId_;
        QJsonObject m{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            m["sessionId"] = session;
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
        if (!turnUntil([&] { return answers_.contains(id) || !alive(); }, ms) || !answers_.contains(id)) {
            failed(method + QStringLiteral(": no answer"));
            return std::nullopt;
        }
        const QJsonObject a = answers_.take(id);
        if (a.contains(QLatin1String("error"))) {
            failed(method + QStringLiteral(": ") + a.value("error").toObject().value("message").toString());
            return std::nullopt;
        }
        return a.value("result").toObject();
    }

    void received(const QString& text)
    {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.contains(QLatin1String("id"))) {
            answers_.insert(m.value("id").toInt(), m);
        } else {
            const QString method = m.value("method").toString();
            const QJsonObject params = m.value("params").toObject();
            if (method == QLatin1String("Page.lifecycleEvent") && params.value("name") == QLatin1String("load"))
                loaded_.insert(params.value("loaderId").toString());
            else if (method == QLatin1String("Network.responseReceived")
                     && params.value("type") == QLatin1String("Document"))
                statuses_.insert(params.value("loaderId").toString(),
                                 params.value("response").toObject().value("status").toInt());
            if (onEvent)
                onEvent(method, params);
        }
        wake();
    }

    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QString session_;
    QString failure_;
    int lastId_ = 0;
    QHash<int, QJsonObject> answers_;
    QSet<QString> loaded_;         // the loaders whose document has loaded
    QHash<QString, int> statuses_; // a document's HTTP status by its loader
    QEventLoop* waiting_ = nullptr;
};

} // namespace support
