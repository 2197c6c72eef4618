#include "app/reopen_channel.h"

#include "base/foundation/line_carry.h"
#include "base/shell/local_commands.h"
#include "base/shell/log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// The later launch's end of the socket, in plain system calls: it runs before any application
// object exists (a Qt socket needs one for its notifiers), so a launch that only hands its flags
// over never pays for starting the GUI.
class LineClient {
public:
    explicit LineClient(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        // A copy whose queue of connections is full makes connect() wait; not for ever.
        const timeval limit{connectMs / 1000, (connectMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        int rc;
        do
            rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (rc < 0 && errno == EINTR);
        if (rc < 0)
            close();
    }
    ~LineClient() { close(); }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    // The whole line, with its line feed; false when the copy did not take it in time.
    bool say(const QByteArray& line)
    {
        const QByteArray bytes = line + '\n';
        qsizetype sent = 0;
        while (connected() && sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
        return connected();
    }

    // The next line the copy says, without its line end; none when the connection ended or
    // nothing whole came before `deadline`.
    std::optional<QByteArray> hear(const QDeadlineTimer& deadline)
    {
        while (connected()) {
            if (const qsizetype end = heard_.indexOf('\n'); end >= 0) {
                QByteArray line = heard_.left(end).trimmed();
                heard_.remove(0, end + 1);
                return line;
            }
            if (heard_.size() > maxLine)
                return std::nullopt;
            pollfd ready{fd_, POLLIN, 0};
            const int rc = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            heard_.append(buffer, n);
        }
        return std::nullopt;
    }

private:
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    QByteArray heard_;
};
} // namespace

QString ReopenChannel::socketPath(const QString& bundleId) { return LocalCommands::socketPath(bundleId); }

bool ReopenChannel::running(const QString& bundleId) { return LineClient(socketPath(bundleId)).connected(); }

bool ReopenChannel::send(const QString& bundleId, const QByteArray& word)
{
    LineClient client(socketPath(bundleId));
    return client.say(word);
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
    LineClient client(socketPath(bundleId));
    if (!client.say(openLine(args)))
        return std::nullopt;
    QList<Answer> answers;
    const QDeadlineTimer deadline(waitMs);
    while (const std::optional<QByteArray> line = client.hear(deadline)) {
        if (*line == doneWord)
            return answers;
        if (line->startsWith(takenWord))
            answers.append({QString::fromUtf8(line->mid(takenWord.size())), true, {}});
        else if (line->startsWith(unavailableWord))
            answers.append({QString::fromUtf8(line->mid(unavailableWord.size())), false, {}});
        else if (line->startsWith(refusedWord)) {
            // A flag is one word; the reason is the rest of the line.
            const QString rest = QString::fromUtf8(line->mid(refusedWord.size()));
            answers.append({rest.section(u' ', 0, 0), false, rest.section(u' ', 1)});
        }
    }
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
    } else if (line == LocalCommands::talkStart || line == LocalCommands::talkStop) {
        emit talk(line == LocalCommands::talkStart);
    } else if (line == LocalCommands::highlight) {
        emit highlight();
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
