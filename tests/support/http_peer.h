#pragma once
// A client of a local HTTP server for tests whose server runs on the test's own thread: the
// exchange runs on a thread of its own while this thread turns its event loop, so the server
// answers. Plain sockets, so a test can send a request in pieces, end its side early or stay
// silent.
#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

struct HttpExchange {
    bool connected = false;
    QByteArray reply;    // every byte the server sent before it closed
    bool closed = false; // the server closed (or reset) before the peer gave up waiting

    // The status line's code, 0 without one.
    int status() const
    {
        if (!reply.startsWith("HTTP/1.1 "))
            return 0;
        return reply.mid(9, 3).toInt();
    }
    QByteArray statusLine() const { return reply.left(reply.indexOf("\r\n")); }
    QByteArray head() const { return reply.left(reply.indexOf("\r\n\r\n")); }
    QByteArray body() const
    {
        const qsizetype at = reply.indexOf("\r\n\r\n");
        return at < 0 ? QByteArray() : reply.mid(at + 4);
    }
};

struct HttpSend {
    QList<QByteArray> pieces; // sent in order, a short pause between them
    bool endAfter = false;    // shut the sending side once all are sent
    int waitMs = 10'000;      // the longest wait for the server's close
};

// A socket connected (or, with SOCK_NONBLOCK in `flags`, connecting) to 127.0.0.1:`port`; -1
// when the connection failed.
inline int connectLoopback(quint16 port, int flags = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One connection to 127.0.0.1:`port` that sends `send` and reads until the server closes, on
// the calling thread (a server on another thread, or run by `whileServing`).
inline HttpExchange blockingExchange(quint16 port, const HttpSend& send)
{
    HttpExchange out;
    const int fd = connectLoopback(port);
    out.connected = fd >= 0;
    if (out.connected) {
        for (qsizetype i = 0; i < send.pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const QByteArray& p = send.pieces[i];
            qsizetype at = 0;
            while (at < p.size()) {
                const ssize_t n = ::send(fd, p.constData() + at, size_t(p.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
            }
        }
        if (send.endAfter)
            ::shutdown(fd, SHUT_WR);
        timeval tv{send.waitMs / 1000, (send.waitMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                out.reply.append(buf, n);
                continue;
            }
            out.closed = n == 0 || errno == ECONNRESET;
            break;
        }
        ::close(fd);
    }
    return out;
}

// Runs `peers` on threads of their own, all at once, while this thread turns its event loop
// (where the server under test answers); returns when every one has returned.
inline void whileServing(const QList<std::function<void()>>& peers)
{
    std::atomic<int> left{int(peers.size())};
    std::vector<std::thread> threads;
    for (const auto& peer : peers)
        threads.emplace_back([&left, peer] {
            peer();
            --left;
            if (auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
                d->wakeUp();
        });
    while (left > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (std::thread& t : threads)
        t.join();
}

// One connection to 127.0.0.1:`port` that sends `send` and reads until the server closes.
inline HttpExchange httpExchange(quint16 port, const HttpSend& send)
{
    HttpExchange out;
    whileServing({[&] { out = blockingExchange(port, send); }});
    return out;
}

inline HttpExchange httpGet(quint16 port, const QByteArray& target, const QByteArray& extraHead = {})
{
    return httpExchange(port, {{"GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHead + "\r\n"}});
}

} // namespace support
