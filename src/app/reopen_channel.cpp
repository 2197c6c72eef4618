#include "app/reopen_channel.h"

#include "base/foundation/line_carry.h"
#include "base/shell/log.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {
// A plain word is short; an argument list may be long, but not without end.
constexpr qsizetype maxWord = 64;
constexpr qsizetype maxLine = 64 * 1024;
constexpr int connectMs = 1000;
// A later launch says its line at once and reads its answers; a peer that holds a connection
// open saying nothing is let go, and only a few may be open at a time.
constexpr int idleMs = 5000;
constexpr int maxConnections = 8;
const QByteArray openWord = "open ";
const QByteArray takenWord = "taken ";
const QByteArray unavailableWord = "unavailable ";
const QByteArray refusedWord = "refused ";
const QByteArray doneWord = "done";

bool connectTo(QLocalSocket& socket, const QString& bundleId)
{
    socket.connectToServer(ReopenChannel::socketPath(bundleId));
    return socket.waitForConnected(connectMs);
}

void hangUp(QLocalSocket& socket)
{
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectMs);
}
} // namespace

QString ReopenChannel::socketPath(const QString& bundleId)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + bundleId;
}

bool ReopenChannel::running(const QString& bundleId)
{
    QLocalSocket socket;
    if (!connectTo(socket, bundleId))
        return false;
    hangUp(socket);
    return true;
}

bool ReopenChannel::send(const QString& bundleId, const QByteArray& word)
{
    QLocalSocket socket;
    if (!connectTo(socket, bundleId))
        return false;
    socket.write(word + '\n');
    const bool sent = socket.waitForBytesWritten(connectMs);
    hangUp(socket);
    return sent;
}

QByteArray ReopenChannel::openLine(const QStringList& args)
{
    return openWord + QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> ReopenChannel::readOpen(const QByteArray& line)
{
    if (!line.startsWith(openWord))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.mid(openWord.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

std::optional<QList<ReopenChannel::Answer>> ReopenChannel::open(const QString& bundleId, const QStringList& args,
                                                                int waitMs)
{
    QLocalSocket socket;
    if (!connectTo(socket, bundleId))
        return std::nullopt;
    socket.write(openLine(args) + '\n');
    if (!socket.waitForBytesWritten(connectMs))
        return std::nullopt;
    QList<Answer> answers;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < waitMs) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine(maxWord * 4).trimmed();
            if (line == doneWord) {
                hangUp(socket);
                return answers;
            }
            if (line.startsWith(takenWord))
                answers.append({QString::fromUtf8(line.mid(takenWord.size())), true, {}});
            else if (line.startsWith(unavailableWord))
                answers.append({QString::fromUtf8(line.mid(unavailableWord.size())), false, {}});
            else if (line.startsWith(refusedWord)) {
                // A flag is one word; the reason is the rest of the line.
                const QString rest = QString::fromUtf8(line.mid(refusedWord.size()));
                answers.append({rest.section(u' ', 0, 0), false, rest.section(u' ', 1)});
            }
        }
        if (socket.state() != QLocalSocket::ConnectedState && !socket.bytesAvailable())
            break;
        socket.waitForReadyRead(int(std::max<qint64>(1, waitMs - waited.elapsed())));
    }
    socket.abort();
    return std::nullopt;
}

ReopenChannel::ReopenChannel(QObject* parent) : QObject(parent) {}

bool ReopenChannel::listen(const QString& bundleId)
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(bundleId);
    if (!server_->listen(path)) {
        // Nobody answered on it a moment ago, so it is a dead copy's socket.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            Log::line(QStringLiteral("app: cannot listen on %1 (%2); a second launch will start another copy")
                          .arg(path, server_->errorString()));
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void ReopenChannel::serve(QLocalSocket* socket)
{
    if (connections_ >= maxConnections) {
        if (!refusedSaid_)
            Log::line(QStringLiteral("app: more than %1 connections on the local socket; the others are closed")
                          .arg(maxConnections));
        refusedSaid_ = true;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++connections_;
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    idle->start(idleMs);
    // Lines are cut from the bytes as they come; one longer than the limit is dropped whole,
    // so no tail of it is ever read as a request of its own.
    auto carry = std::make_shared<foundation::LineCarry>(maxLine);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle, carry] {
        idle->start(idleMs);
        const qsizetype droppedBefore = carry->dropped();
        qsizetype tooLong = 0;
        carry->feed(socket->readAll(), [&](QByteArrayView line) {
            if (line.size() > maxLine)
                ++tooLong; // whole within one read, and still too long
            else
                take(line.toByteArray().trimmed(), socket);
        });
        if (const qsizetype n = tooLong + carry->dropped() - droppedBefore; n > 0)
            Log::line(
                QStringLiteral("app: dropped %1 line(s) longer than %2 bytes on the local socket").arg(n).arg(maxLine));
    });
}

void ReopenChannel::take(const QByteArray& line, QLocalSocket* socket)
{
    if (line == "reopen") {
        emit reopen();
    } else if (line == "quit") {
        emit quitRequested();
    } else if (line == "talk start" || line == "talk stop") {
        emit talk(line == "talk start");
    } else if (const std::optional<QStringList> args = readOpen(line)) {
        const QList<Answer> answers = opener_ ? opener_(*args) : QList<Answer>();
        for (const Answer& a : answers) {
            if (!a.refused.isEmpty()) {
                QString reason = a.refused;
                reason.replace(u'\n', u' ');
                socket->write(refusedWord + a.flag.toUtf8() + ' ' + reason.toUtf8() + '\n');
            } else {
                socket->write((a.taken ? takenWord : unavailableWord) + a.flag.toUtf8() + '\n');
            }
        }
        socket->write(doneWord + '\n');
        socket->flush();
    } else {
        Log::line(QStringLiteral("app: ignored \"%1\" on the local socket").arg(QString::fromUtf8(line.left(maxWord))));
    }
}
