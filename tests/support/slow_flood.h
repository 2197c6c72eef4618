#pragma once
// A flood of slow peers on a thread of its own: `count` connections to 127.0.0.1:`port`, each
// sending a head that never ends, a byte every `everyMs`, and connecting again the moment the
// server closes it, as a hostile local program would. Event-driven (poll), so a close is seen
// and answered by a new connection at once. Runs until it goes.
#include "http_peer.h" // found beside this file, from the benchmarks too

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

class SlowFlood {
public:
    SlowFlood(quint16 port, int count, int everyMs = 1000)
    {
        thread_ = std::thread([this, port, count, everyMs] { run(port, count, everyMs); });
    }
    ~SlowFlood()
    {
        stop_ = true;
        thread_.join();
    }
    SlowFlood(const SlowFlood&) = delete;
    SlowFlood& operator=(const SlowFlood&) = delete;

    std::atomic<int> connects{0}; // connections made, the first ones included
    std::atomic<int> closed{0};   // connections the server closed (or refused)

private:
    using Clock = std::chrono::steady_clock;
    struct Peer {
        int fd = -1;
        int at = 0; // bytes of the head sent
        Clock::time_point due;
    };

    void run(quint16 port, int count, int everyMs)
    {
        const QByteArray head = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + QByteArray(60'000, 'a');
        std::vector<Peer> peers(static_cast<size_t>(count));
        std::vector<pollfd> fds(peers.size());
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + std::chrono::milliseconds(50);
            for (size_t i = 0; i < peers.size(); ++i) {
                Peer& p = peers[i];
                if (p.fd < 0) {
                    p.fd = connectLoopback(port, SOCK_NONBLOCK);
                    p.at = 0;
                    p.due = now;
                    ++connects;
                }
                if (p.fd >= 0 && now >= p.due) {
                    const ssize_t n
                        = ::send(p.fd, head.constData() + p.at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n == 1) {
                        ++p.at;
                        p.due = now + std::chrono::milliseconds(everyMs);
                    } else if (errno != EAGAIN && errno != ENOTCONN && errno != EINPROGRESS) {
                        drop(p);
                    } else {
                        p.due = now + std::chrono::milliseconds(10); // still connecting
                    }
                }
                next = std::min(next, p.due);
                fds[i] = {p.fd, POLLIN, 0};
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            if (::poll(fds.data(), fds.size(), int(std::clamp<long long>(wait, 0, 50))) <= 0)
                continue;
            for (size_t i = 0; i < peers.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || peers[i].fd < 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(peers[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN))
                    drop(peers[i]); // connects again on the next pass, at once
            }
        }
        for (const Peer& p : peers)
            if (p.fd >= 0)
                ::close(p.fd);
    }

    void drop(Peer& p)
    {
        ::close(p.fd);
        p.fd = -1;
        ++closed;
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace support
