#pragma once
// A listening TCP socket that hands each accepted socket on as it is, so the connection can
// drive it directly (see HttpConnection).
#include <QTcpServer>
#include <functional>

class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    explicit HttpListener(std::function<void(int fd)> accepted, QObject* parent = nullptr)
        : QTcpServer(parent), accepted_(std::move(accepted))
    {
    }

protected:
    void incomingConnection(qintptr fd) override { accepted_(int(fd)); }

private:
    std::function<void(int fd)> accepted_;
};
