#include "app/reopen_channel.h"

#include "base/shell/log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
// A word is short; anything longer is not one of ours.
constexpr qsizetype maxWord = 64;
constexpr int connectMs = 1000;
} // namespace

QString ReopenChannel::socketPath(const QString& bundleId)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + bundleId;
}

bool ReopenChannel::send(const QString& bundleId, const QByteArray& word)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(bundleId));
    if (!socket.waitForConnected(connectMs))
        return false;
    socket.write(word + '\n');
    const bool sent = socket.waitForBytesWritten(connectMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectMs);
    return sent;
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
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    take(socket->readLine(maxWord + 2).trimmed());
                }
                if (socket->bytesAvailable() > maxWord)
                    socket->abort();
            });
        }
    });
    return true;
}

void ReopenChannel::take(const QByteArray& word)
{
    if (word == "reopen") {
        emit reopen();
    } else if (word == "quit") {
        emit quitRequested();
    } else {
        Log::line(QStringLiteral("app: ignored \"%1\" on the local socket").arg(QString::fromUtf8(word.left(maxWord))));
    }
}
