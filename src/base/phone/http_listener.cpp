#include "base/phone/http_listener.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Taken from the queue per notice, so the connections already held are read between batches:
// each newcomer whose request is in is answered as it is taken, so a batch of 64 kept the
// others waiting for up to a few milliseconds while clients asking again refilled the queue.
constexpr int kBatch = 8;
} // namespace

HttpListener::HttpListener(std::function<int()> room, std::function<void(int fd)> accepted, QObject* parent)
    : QTcpServer(parent), room_(std::move(room)), accepted_(std::move(accepted))
{
}

bool HttpListener::open(const QHostAddress& address, quint16 port)
{
    if (!listen(address, port))
        return false;
    // QTcpServer accepts everything queued in one go; this listener takes only what has room.
    pauseAccepting();
    notice_ = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    connect(notice_, &QSocketNotifier::activated, this, &HttpListener::acceptable);
    return true;
}

void HttpListener::resume()
{
    if (notice_ && isListening())
        notice_->setEnabled(true);
}

void HttpListener::shut()
{
    delete notice_;
    notice_ = nullptr;
    close();
}

void HttpListener::acceptable()
{
    const int room = std::min(room_(), kBatch);
    for (int i = 0; i < room; ++i) {
        const int fd = ::accept4(int(socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // No descriptor or memory left: a place coming free resumes; anything else (the
            // queue is empty, the peer went before it was taken) waits for the next notice.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                notice_->setEnabled(false);
            return;
        }
        accepted_(fd);
        if (!isListening())
            return;
    }
    // No room: the notice waits for resume(). A full batch leaves it on: the rest comes next turn.
    if (room <= 0)
        notice_->setEnabled(false);
}
