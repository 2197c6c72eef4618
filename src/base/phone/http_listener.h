#pragma once
// A listening TCP socket that hands each accepted socket on as it is, so the connection can
// drive it directly (see HttpConnection). It accepts only while its owner has room: the rest
// wait in the kernel's queue, where a waiting peer costs this process nothing, rather than
// being accepted only to be closed.
#include <QTcpServer>
#include <functional>

class QSocketNotifier;

class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    // `room` says how many connections may be taken now (it may make room first);
    // `accepted` takes each one.
    HttpListener(std::function<int()> room, std::function<void(int fd)> accepted, QObject* parent = nullptr);

    // Listens on `address`, accepting through this listener's own notice.
    bool open(const QHostAddress& address, quint16 port);
    // Takes what waits again after `room` said none (a place came free, or may be made).
    void resume();
    // Stops listening (its notice first: the descriptor goes with it).
    void shut();

private:
    void acceptable();

    std::function<int()> room_;
    std::function<void(int fd)> accepted_;
    QSocketNotifier* notice_ = nullptr;
};
