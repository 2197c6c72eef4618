#pragma once
// A Bot API of the tests' own: an HTTPS server on 127.0.0.1 whose certificate is signed by a
// test authority made here (openssl), so a client that trusts that authority talks to it as
// to Telegram. Each method answers from a scripted queue (then a default of {"ok":true,
// "result":true}, for "sendMessage" the message taken, and for "sendVoice" the message with its
// voice when the multipart form is one Telegram takes); every request is recorded for the
// test to check. A scripted answer can carry any HTTP status, a body that is not JSON, or drop
// the connection mid-answer.
//
// "getUpdates" without a scripted answer is a long poll over a queue of updates: it answers
// those at or past the request's offset (an offset confirms and drops the ones before it), at
// most the request's "limit" of them (1 to 100, 100 without one, as Telegram), and, while there
// are none, holds the request open until one is pushed or the client goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

namespace support {

// One part of a multipart form ("sendVoice" and the other uploads).
struct FormPart {
    QByteArray name;
    QByteArray filename; // empty for a plain field
    QByteArray type;     // empty when the part names none
    QByteArray bytes;
};

struct BotApiCall {
    QByteArray verb; // "POST"
    QString token;   // from "/bot<token>/<method>"
    QString method;
    QByteArray contentType; // empty when the request had none
    QByteArray body;
    QJsonObject params() const { return QJsonDocument::fromJson(body).object(); }

    // The parts of a multipart form body, read as a server reads them (by the boundary of the
    // content type); none when the body is no well-formed form.
    std::optional<QList<FormPart>> form() const
    {
        const QByteArray prefix = "multipart/form-data; boundary=";
        if (!contentType.startsWith(prefix))
            return std::nullopt;
        const QByteArray dash = "--" + contentType.mid(prefix.size());
        if (dash.size() <= 2 || !body.startsWith(dash + "\r\n") || !body.endsWith("\r\n" + dash + "--\r\n"))
            return std::nullopt;
        QList<FormPart> parts;
        qsizetype at = dash.size() + 2;
        const qsizetype last = body.size() - dash.size() - 6;
        while (at < last) {
            const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
            qsizetype next = body.indexOf("\r\n" + dash, headEnd);
            if (headEnd < 0 || next < 0)
                return std::nullopt;
            FormPart part;
            for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-type:"))
                    part.type = l.mid(13).trimmed();
                else if (l.toLower().startsWith("content-disposition: form-data;"))
                    for (const QByteArray& item : l.mid(31).split(';')) {
                        const QByteArray kv = item.trimmed();
                        const auto quoted = [&](const QByteArray& key) {
                            return kv.startsWith(key + "=\"") && kv.endsWith('"') ? kv.mid(key.size() + 2).chopped(1)
                                                                                  : QByteArray();
                        };
                        if (kv.startsWith("name="))
                            part.name = quoted("name");
                        else if (kv.startsWith("filename="))
                            part.filename = quoted("filename");
                    }
            }
            if (part.name.isEmpty())
                return std::nullopt;
            part.bytes = body.mid(headEnd + 4, next - headEnd - 4);
            parts.append(part);
            at = next + 2 + dash.size() + 2;
        }
        return parts;
    }
};

struct BotApiReply {
    int status = 200;
    QByteArray body = R"({"ok":true,"result":true})";
    bool dropMidway = false; // announce the whole body, send half of it and close
    int dripMs = 0;          // send the body one byte at a time, this far apart (a hostile server)
};

// The test authority and the server's certificate for 127.0.0.1, made once per test process.
struct BotApiAuthority {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey key;
    bool ok = false;

    static const BotApiAuthority& get()
    {
        static const BotApiAuthority made = make();
        return made;
    }

private:
    static BotApiAuthority make()
    {
        static QTemporaryDir dir;
        const auto openssl = [&](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start("openssl", args);
            return p.waitForFinished(30'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        QFile ext(dir.filePath("server.ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        BotApiAuthority out;
        out.ok = openssl(QStringList{"req", "-x509"} + ec
                         + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                       "/CN=Zephle Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
                 && openssl(QStringList{"req"} + ec
                            + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"})
                 && openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        if (!out.ok)
            return out;
        const auto read = [&](const char* name) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        out.authority = QSslCertificate(read("ca.pem"));
        out.server = QSslCertificate(read("server.pem"));
        out.key = QSslKey(read("server.key"), QSsl::Ec);
        out.ok = !out.authority.isNull() && !out.server.isNull() && !out.key.isNull();
        return out;
    }
};

class FakeBotApi : public QObject {
public:
    FakeBotApi()
    {
        const BotApiAuthority& a = BotApiAuthority::get();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(a.server);
        tls.setPrivateKey(a.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);
        listening_ = a.ok && server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection()))
                serve(socket);
        });
    }

    bool listening() const { return listening_; }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }
    QSslCertificate authority() const { return BotApiAuthority::get().authority; }

    void script(const QString& method, BotApiReply reply) { scripted_[method].append(std::move(reply)); }

    // A file the bot may download, at "/file/bot<token>/<path>"; any other path answers 404.
    void serveFile(const QString& path, BotApiReply reply) { files_[path] = std::move(reply); }

    // Queues an update; its "update_id" is the next one unless it has its own.
    qint64 pushUpdate(QJsonObject update)
    {
        if (!update.contains("update_id"))
            update.insert("update_id", ++lastUpdateId_);
        lastUpdateId_ = qMax(lastUpdateId_, update.value("update_id").toInteger());
        updates_.append(update);
        const auto held = std::exchange(held_, {});
        for (const Held& h : held)
            if (h.socket)
                answerUpdates(h.socket, h.offset, h.limit);
        return update.value("update_id").toInteger();
    }
    // Long polls being held open now.
    int held() const
    {
        int n = 0;
        for (const Held& h : held_)
            n += h.socket ? 1 : 0;
        return n;
    }
    // Held long polls the client ended before they were answered.
    int abandoned = 0;
    // Bytes dripped so far by answers scripted to drip.
    int dripped = 0;
    void script(const QString& method, const QByteArray& json) { script(method, BotApiReply{200, json, false}); }

    // Requests of these methods (without a scripted answer) are kept unanswered until the test
    // releases them one by one; one whose client went away meanwhile was never answered.
    QSet<QString> holding;
    qsizetype heldCalls() const
    {
        qsizetype n = 0;
        for (const Parked& p : parked_)
            n += p.socket ? 1 : 0;
        return n;
    }
    // Answers the oldest held request still waiting and returns it; none when none waits.
    std::optional<BotApiCall> release()
    {
        while (!parked_.isEmpty()) {
            const Parked p = parked_.takeFirst();
            if (!p.socket)
                continue;
            answer(p.socket, p.reply);
            return p.call;
        }
        return std::nullopt;
    }
    std::optional<BotApiCall> oldestHeld() const
    {
        for (const Parked& p : parked_)
            if (p.socket)
                return p.call;
        return std::nullopt;
    }

    QList<BotApiCall> calls;
    QList<BotApiCall> callsOf(const QString& method) const
    {
        QList<BotApiCall> out;
        for (const auto& c : calls)
            if (c.method == method)
                out.append(c);
        return out;
    }

private:
    void serve(QSslSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            qsizetype length = 0;
            BotApiCall call;
            for (const QByteArray& raw : lines.mid(1)) {
                const QByteArray line = raw.trimmed();
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    length = value.toLongLong();
                else if (name == "content-type")
                    call.contentType = value;
            }
            if (buffer->size() < end + 4 + length)
                return;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            call.verb = first.value(0);
            const QString path = QUrl::fromPercentEncoding(first.value(1));
            const qsizetype slash = path.indexOf('/', 1);
            if (path.startsWith("/file/bot")) {
                const qsizetype tokenEnd = path.indexOf('/', 9);
                call.token = path.mid(9, tokenEnd - 9);
                call.method = "file:" + path.mid(tokenEnd + 1);
            } else if (path.startsWith("/bot") && slash > 0) {
                call.token = path.mid(4, slash - 4);
                call.method = path.mid(slash + 1);
            }
            call.body = buffer->mid(end + 4, length);
            buffer->clear();
            calls.append(call);
            BotApiReply reply;
            if (!scripted_.value(call.method).isEmpty())
                reply = scripted_[call.method].takeFirst();
            else if (call.method == "sendMessage")
                // As Telegram does: the message it took, with its new id.
                reply.body = QJsonDocument(QJsonObject{{"ok", true},
                                                       {"result", QJsonObject{{"message_id", ++lastMessageId_},
                                                                              {"text", call.params().value("text")}}}})
                                 .toJson(QJsonDocument::Compact);
            else if (call.method == "sendVoice")
                reply = voiceAnswer(call);
            else if (call.method.startsWith("file:"))
                reply = files_.value(call.method.mid(5), BotApiReply{404, R"({"ok":false,"description":"Not Found"})"});
            else if (call.method == "getUpdates") {
                const qint64 limit = call.params().value("limit").toInteger(100);
                answerUpdates(socket, call.params().value("offset").toInteger(),
                              limit < 1 || limit > 100 ? 100 : limit);
                return;
            }
            if (holding.contains(call.method)) {
                parked_.append({socket, call, reply});
                return;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status)
                              + " Answer\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(reply.body.size()) + "\r\n\r\n";
            if (reply.dropMidway) {
                socket->write(head + reply.body.left(reply.body.size() / 2));
                socket->flush();
                socket->abort();
                return;
            }
            if (reply.dripMs > 0) {
                socket->write(head);
                drip(socket, reply.body, reply.dripMs);
                return;
            }
            socket->write(head + reply.body);
            socket->disconnectFromHost();
        });
    }

    // As Telegram answers an upload: the message with its voice when the form names the chat and
    // carries an OGG file, else a refusal.
    BotApiReply voiceAnswer(const BotApiCall& call)
    {
        const auto form = call.form();
        std::optional<qint64> chat;
        std::optional<FormPart> voice;
        for (const FormPart& p : form.value_or(QList<FormPart>())) {
            if (p.name == "chat_id" && p.filename.isEmpty())
                chat = p.bytes.toLongLong();
            else if (p.name == "voice" && !p.filename.isEmpty())
                voice = p;
        }
        if (!chat || !voice || voice->type != "audio/ogg" || !voice->bytes.startsWith("OggS"))
            return {400, R"({"ok":false,"error_code":400,"description":"Bad Request: wrong voice note"})"};
        const QJsonObject message{{"message_id", ++lastMessageId_},
                                  {"chat", QJsonObject{{"id", *chat}}},
                                  {"voice", QJsonObject{{"file_id", QStringLiteral("VOICE-%1").arg(lastMessageId_)},
                                                        {"mime_type", "audio/ogg"},
                                                        {"file_size", voice->bytes.size()}}}};
        return {200, QJsonDocument(QJsonObject{{"ok", true}, {"result", message}}).toJson(QJsonDocument::Compact)};
    }

    // One byte now and the rest later, until the body is out or the client went.
    void drip(QSslSocket* socket, const QByteArray& rest, int ms)
    {
        ++dripped;
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(ms, this, [this, guard, rest, ms] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            guard->write(rest.left(1));
            if (rest.size() > 1)
                drip(guard, rest.mid(1), ms);
            else
                guard->disconnectFromHost();
        });
    }

    void answer(QSslSocket* socket, const BotApiReply& reply)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                      + " Answer\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    void answerUpdates(QSslSocket* socket, qint64 offset, qint64 limit)
    {
        QJsonArray out;
        QList<QJsonObject> kept;
        for (const QJsonObject& u : updates_) {
            if (offset > 0 && u.value("update_id").toInteger() < offset)
                continue;
            kept.append(u);
            if (out.size() < limit)
                out.append(u);
        }
        updates_ = kept;
        if (out.isEmpty()) {
            held_.append({socket, offset, limit});
            QPointer<QSslSocket> guard(socket);
            connect(socket, &QSslSocket::disconnected, this, [this, guard] {
                for (Held& h : held_)
                    if (guard && h.socket == guard) {
                        h.socket = nullptr;
                        ++abandoned;
                    }
            });
            return;
        }
        answer(socket, {200, QJsonDocument(QJsonObject{{"ok", true}, {"result", out}}).toJson(QJsonDocument::Compact)});
    }

    struct Held {
        QPointer<QSslSocket> socket;
        qint64 offset;
        qint64 limit;
    };
    struct Parked {
        QPointer<QSslSocket> socket;
        BotApiCall call;
        BotApiReply reply;
    };
    QList<Parked> parked_;
    QHash<QString, BotApiReply> files_;
    QList<Held> held_;
    QList<QJsonObject> updates_;
    qint64 lastUpdateId_ = 0;
    qint64 lastMessageId_ = 0;
    QSslServer server_;
    bool listening_ = false;
    QHash<QString, QList<BotApiReply>> scripted_;
};

} // namespace support
