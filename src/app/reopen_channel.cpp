/*
 * Lets a second launch hand its request to the copy already running, over a local socket, and uses
 * a file lock to settle which copy that is. The static functions mostly serve the launching side,
 * through front::OwnSocket; an instance is the listening side, where listen() accepts connections,
 * serve() cuts their bytes into lines and take() turns a line into a signal or a call to the
 * opener. claim() has to come before listen(), because listen() may delete the socket it finds.
 * The opener has to be set before an "open" line arrives, or the answer is a bare "done".
 */
#include "app/reopen_channel.h"

#include "base/foundation/line_carry.h"
#include "base/shell/local_commands.h"
#include "base/shell/log.h"
#include "front/open_request.h"
#include "front/own_socket.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>

#include <memory>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {
// A plain word is short; an argument list may be long, but not without end.
constexpr qsizetype maxWord = 64;
// The same constant the launching side's socket class carries, so both ends work to one limit.
constexpr qsizetype maxLine = front::OwnSocket::maxLine;
// A later launch says its line at once and reads its answers; a peer that holds a connection
// open saying nothing is let go, and only a few may be open at a time.
constexpr int idleMs = 5000;
constexpr int maxConnections = 8;
// The trailing space belongs to the word: readOpen() cuts off exactly this many bytes, and the
// answer words below are joined straight to the flag.
const QByteArray openWord = "open ";
const QByteArray takenWord = "taken ";
const QByteArray unavailableWord = "unavailable ";
const QByteArray refusedWord = "refused ";
const QByteArray doneWord = "done";

std::vector<std::string> utf8(const QStringList& args)
{
    std::vector<std::string> out;
    out.reserve(size_t(args.size()));
    for (const QString& a : args)
        out.push_back(a.toStdString());
    return out;
}
} // namespace

QString ReopenChannel::socketPath(const QString& bundleId) { return LocalCommands::socketPath(bundleId); }

bool ReopenChannel::running(const QString& bundleId, QString* refusal)
{
    const front::OwnSocket socket(socketPath(bundleId).toStdString());
    if (refusal)
        *refusal = QString::fromStdString(socket.refusal());
    return socket.found() == front::OwnSocket::Found::connected;
}

ReopenChannel::Claim ReopenChannel::claim(const QString& bundleId)
{
    // Kept open, and so locked, until the process ends; not handed to the children it starts.
    static int held = -1;
    // A second open of the lock file would conflict with this process's own lock and report
    // another copy, so a repeated call answers from the held descriptor.
    if (held >= 0)
        return Claim::ours;
    const QByteArray path = QFile::encodeName(socketPath(bundleId) + QStringLiteral(".lock"));
    // The file may stay behind after the process ends; its presence means nothing, only the lock
    // on it counts. A symbolic link at this path makes the open fail, which gives unavailable.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Claim::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = fd;
        return Claim::ours;
    }
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK means someone else holds the lock; another error means that no lock can be had
    // here.
    return error == EWOULDBLOCK ? Claim::another : Claim::unavailable;
}

bool ReopenChannel::send(const QString& bundleId, const QByteArray& word)
{
    front::OwnSocket socket(socketPath(bundleId).toStdString());
    return socket.say(word.toStdString());
}

QByteArray ReopenChannel::openLine(const QStringList& args)
{
    return QByteArray::fromStdString(front::openLine(utf8(args)));
}

std::optional<QString> ReopenChannel::tooLong(const QStringList& args)
{
    const std::optional<std::string> why = front::tooLong(utf8(args));
    return why ? std::optional<QString>(QString::fromStdString(*why)) : std::nullopt;
}

// The list is taken whole or not at all: open ["--settings","usage"] gives two texts, open []
// gives an empty list, and open ["--settings",1] gives none because of the number.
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
    front::OwnSocket socket(socketPath(bundleId).toStdString());
    const std::optional<std::vector<front::Answer>> heard = front::open(socket, utf8(args), waitMs);
    // No answer at all stays distinct from an empty list, which means that the copy answered
    // without naming a flag.
    if (!heard)
        return std::nullopt;
    QList<Answer> answers;
    for (const front::Answer& a : *heard)
        answers.append({QString::fromStdString(a.flag), a.taken, QString::fromStdString(a.refused)});
    return answers;
}

ReopenChannel::ReopenChannel(QObject* parent) : QObject(parent) {}

bool ReopenChannel::listen(const QString& bundleId)
{
    server_ = new QLocalServer(this);
    // Has to be set before listen() to take effect on the socket it creates.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(bundleId);
    if (!server_->listen(path)) {
        // This copy holds the claim, so whoever made the socket has ended.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            Log::line(QStringLiteral("app: cannot listen on %1 (%2); a second launch will start another copy")
                          .arg(path, server_->errorString()));
            return false;
        }
    }
    // The loop empties the queue, so connections that wait together are all taken up on one
    // signal.
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    return true;
}

// Owns one connection from acceptance to deletion. With 8 open, the ninth is closed before it is
// counted, so it must not lower the count when it goes.
void ReopenChannel::serve(QLocalSocket* socket)
{
    if (connections_ >= maxConnections) {
        if (!refusedSaid_)
            Log::line(QStringLiteral("app: more than %1 connections on the local socket; the others are closed")
                          .arg(maxConnections));
        // Stays set for the life of this object, so a flood of connections writes one log line.
        refusedSaid_ = true;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++connections_;
    // Counted down when the socket object is destroyed, which both a disconnect and the idle
    // timeout lead to, so each counted connection is released once.
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A child of the socket, so the timer cannot outlive it.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        // The disconnected signal may already have asked for deletion; a second deleteLater() does
        // no harm.
        socket->deleteLater();
    });
    idle->start(idleMs);
    // Lines are cut from the bytes as they come; one longer than the limit is dropped whole,
    // so no tail of it is ever read as a request of its own.
    auto carry = std::make_shared<foundation::LineCarry>(maxLine);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle, carry] {
        // Any bytes restart the wait, even those of an unfinished line.
        idle->start(idleMs);
        // The carry's count is a running total, so the difference gives this read's share: from 3
        // to 4, plus one long line seen whole, logs 2.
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

// Plain words must match exactly and get no answer; only a readable "open" line is replied to. One
// whose list cannot be read falls through to the log like an unknown word, without a "done".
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
            // Tested before taken, so an answer that carries a reason is sent as refused whatever
            // taken says.
            if (!a.refused.isEmpty()) {
                QString reason = a.refused;
                // A line break in the reason would split the answer in two for the reader, which
                // expects one line per flag.
                reason.replace(u'\n', u' ');
                socket->write(refusedWord + a.flag.toUtf8() + ' ' + reason.toUtf8() + '\n');
            } else {
                socket->write((a.taken ? takenWord : unavailableWord) + a.flag.toUtf8() + '\n');
            }
        }
        // Comes last, as it marks the end of the answers.
        socket->write(doneWord + '\n');
        socket->flush();
    } else {
        // Cut by bytes before decoding, so a line of 200 bytes is logged by its first 64.
        Log::line(QStringLiteral("app: ignored \"%1\" on the local socket").arg(QString::fromUtf8(line.left(maxWord))));
    }
}
