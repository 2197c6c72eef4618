#include "base/phone/http_connection.h"

#include "base/foundation/clock.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Read in pieces of this size (well under the 1 MiB a read may take): a buffer that large
// would be mapped and unmapped for every request.
constexpr qsizetype kChunk = 64 << 10;
// After the answer the read side is drained this long, so unread request bytes do not turn the
// close into a reset that could cut the answer short at the peer.
constexpr qint64 kLingerMs = 1000;
} // namespace

HttpConnection::HttpConnection(int fd, Deps deps, Serve serve, QObject* parent)
    : QObject(parent), fd_(fd), deps_(deps), serve_(std::move(serve))
{
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    readNote_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNote_, &QSocketNotifier::activated, this, &HttpConnection::readable);
    writeNote_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writeNote_->setEnabled(false);
    connect(writeNote_, &QSocketNotifier::activated, this, &HttpConnection::writable);
}

void HttpConnection::start()
{
    armIdle();
    // The request is usually in by the time the connection is accepted.
    readable();
}

HttpConnection::~HttpConnection()
{
    if (idle_)
        deps_.scheduler->cancel(idle_);
    if (fd_ >= 0)
        ::close(fd_);
}

void HttpConnection::armIdle()
{
    if (idle_)
        deps_.scheduler->cancel(idle_);
    idle_ = deps_.scheduler->after(sent_ ? kLingerMs : deps_.idleMs, [this] {
        idle_ = 0;
        close();
    });
}

void HttpConnection::readable()
{
    if (fd_ < 0)
        return;
    char buffer[kChunk];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    const bool ended = n <= 0;
    if (sent_ || answering_) {
        // The request is in: later bytes are no part of it. The peer's end is all we wait for.
        if (ended) {
            readNote_->setEnabled(false);
            if (sent_)
                close();
        }
        return;
    }
    if (ended)
        readNote_->setEnabled(false);
    armIdle();
    handled(reader_.feed(QByteArray(buffer, n > 0 ? n : 0), ended));
}

void HttpConnection::handled(HttpReader::State state)
{
    switch (state) {
    case HttpReader::State::reading:
        return;
    case HttpReader::State::dropped:
        close();
        return;
    case HttpReader::State::tooLarge:
        send(HttpAnswer::text(413, "too large").bytes());
        return;
    case HttpReader::State::complete:
        break;
    }
    answering_ = true;
    if (idle_) {
        deps_.scheduler->cancel(idle_);
        idle_ = 0;
    }
    const QPointer<HttpConnection> alive(this);
    serve_(HttpRequest::parse(reader_.head(), reader_.body()), [alive](HttpAnswer answer) {
        if (alive && !alive->sent_ && alive->out_.isEmpty())
            alive->send(answer.bytes());
    });
}

void HttpConnection::send(const QByteArray& bytes)
{
    answering_ = true;
    out_ = bytes;
    armIdle();
    writable();
}

void HttpConnection::writable()
{
    while (!out_.isEmpty()) {
        const ssize_t n = ::send(fd_, out_.constData(), size_t(out_.size()), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                writeNote_->setEnabled(true);
                return;
            }
            close(); // the peer is gone
            return;
        }
        out_.remove(0, n);
        armIdle();
    }
    writeNote_->setEnabled(false);
    sent_ = true;
    ::shutdown(fd_, SHUT_WR);
    if (!readNote_->isEnabled()) {
        close();
        return;
    }
    armIdle(); // now the linger
}

void HttpConnection::close()
{
    if (fd_ < 0)
        return;
    readNote_->setEnabled(false);
    writeNote_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    if (idle_) {
        deps_.scheduler->cancel(idle_);
        idle_ = 0;
    }
    emit finished();
    deleteLater();
}
