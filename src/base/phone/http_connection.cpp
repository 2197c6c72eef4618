#include "base/phone/http_connection.h"

#include "base/foundation/clock.h"

#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// Read in pieces of this size (well under the 1 MiB a read may take): a buffer that large
// would be mapped and unmapped for every request.
constexpr qsizetype kChunk = 64 << 10;
// After the answer, unread request bytes are drained this long, so they do not turn the close
// into a reset that could cut the answer short at the peer.
constexpr qint64 kLingerMs = 1000;
} // namespace

HttpConnection::HttpConnection(int fd, Deps deps, Serve serve, QObject* parent)
    : QObject(parent), fd_(fd), deps_(std::move(deps)), serve_(std::move(serve)), reader_(deps_.bodyLimit)
{
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    born_.start();
}

void HttpConnection::start()
{
    // The request is usually in by the time the connection is accepted: it is then answered
    // with no notice and no timer made for it.
    readable();
    if (fd_ < 0 || answering_ || sent_)
        return;
    // One deadline for the whole head, armed once: bytes trickling in do not move it.
    if (!deadline_)
        arm(deps_.headMs);
    watch();
}

void HttpConnection::watch()
{
    if (ended_ || fd_ < 0)
        return;
    if (!readNote_) {
        readNote_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(readNote_, &QSocketNotifier::activated, this, &HttpConnection::readable);
    }
    readNote_->setEnabled(true);
}

HttpConnection::~HttpConnection()
{
    if (deadline_)
        deps_.scheduler->cancel(deadline_);
    if (fd_ >= 0)
        ::close(fd_);
}

HttpConnection::Phase HttpConnection::phase() const
{
    if (fd_ < 0 || sent_)
        return Phase::done;
    if (sending())
        return Phase::sending;
    if (answering_)
        return Phase::answering;
    return reader_.headDone() ? Phase::body : Phase::head;
}

void HttpConnection::arm(qint64 ms)
{
    if (deadline_)
        deps_.scheduler->cancel(deadline_);
    deadline_ = deps_.scheduler->after(ms, [this] {
        deadline_ = 0;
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
    if (ended) {
        ended_ = true;
        if (readNote_)
            readNote_->setEnabled(false);
    }
    if (sent_ || answering_) {
        // The request is in: later bytes are no part of it. The peer's end is all we wait for.
        if (ended && sent_)
            close();
        return;
    }
    received_ += std::max<ssize_t>(n, 0);
    const bool hadHead = reader_.headDone();
    const HttpReader::State state = reader_.feed(QByteArray(buffer, n > 0 ? n : 0), ended);
    if (!hadHead && reader_.headDone() && state == HttpReader::State::reading)
        arm(deps_.headMs + reader_.declared() * 1000 / std::max<qint64>(deps_.bodyBytesPerSecond, 1));
    handled(state);
}

void HttpConnection::handled(HttpReader::State state)
{
    switch (state) {
    case HttpReader::State::reading:
        return;
    case HttpReader::State::dropped:
        close();
        return;
    case HttpReader::State::tooLarge: {
        std::optional<HttpAnswer> refused = deps_.refusal ? deps_.refusal(reader_.head()) : std::nullopt;
        send(refused.value_or(HttpAnswer::text(413, "too large")));
        return;
    }
    case HttpReader::State::complete:
        break;
    }
    answering_ = true;
    if (deadline_) {
        deps_.scheduler->cancel(deadline_);
        deadline_ = 0;
    }
    const QPointer<HttpConnection> alive(this);
    serve_(HttpRequest::parse(reader_.head(), reader_.body()), [alive](HttpAnswer answer) {
        if (alive && !alive->sent_ && !alive->sending())
            alive->send(answer);
    });
}

void HttpConnection::send(const HttpAnswer& answer)
{
    answering_ = true;
    outHead_ = answer.head();
    outBody_ = answer.body;
    outAt_ = 0;
    writable();
}

void HttpConnection::writable()
{
    bool moved = false;
    while (sending()) {
        // What is left of the head and of the body, in one call.
        iovec parts[2];
        size_t count = 0;
        if (outAt_ < outHead_.size())
            parts[count++] = {const_cast<char*>(outHead_.constData()) + outAt_, size_t(outHead_.size() - outAt_)};
        const qsizetype bodyAt = std::max<qsizetype>(outAt_ - outHead_.size(), 0);
        if (bodyAt < outBody_.size())
            parts[count++] = {const_cast<char*>(outBody_.constData()) + bodyAt, size_t(outBody_.size() - bodyAt)};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                // The peer's window is full: wait for room, and give up on a peer taking none.
                if (!writeNote_) {
                    writeNote_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
                    connect(writeNote_, &QSocketNotifier::activated, this, &HttpConnection::writable);
                }
                writeNote_->setEnabled(true);
                if (moved || !deadline_)
                    arm(deps_.idleMs);
                return;
            }
            close(); // the peer is gone
            return;
        }
        outAt_ += n;
        moved = true;
    }
    if (writeNote_)
        writeNote_->setEnabled(false);
    sent_ = true;
    // Nothing of the peer's left unread: closing now ends the answer with no reset, and the
    // place is free at once for the peer's next request. Only unread bytes are drained first,
    // with the answer's end sent ahead of them.
    char probe;
    const ssize_t unread = ended_ ? 0 : ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (unread <= 0) {
        emit answered();
        close();
        return;
    }
    ::shutdown(fd_, SHUT_WR);
    emit answered();
    watch();
    arm(kLingerMs);
}

void HttpConnection::close()
{
    if (fd_ < 0)
        return;
    if (readNote_)
        readNote_->setEnabled(false);
    if (writeNote_)
        writeNote_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    if (deadline_) {
        deps_.scheduler->cancel(deadline_);
        deadline_ = 0;
    }
    emit finished();
}
