#pragma once
// A server program of Debian's the tests start on a free port of 127.0.0.1 (nginx, ngircd):
// the port picked, the program started and awaited until it accepts, and stopped at the end.
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace support {

class LocalServerProcess {
public:
    LocalServerProcess()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
    }
    ~LocalServerProcess()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    quint16 port() const { return port_; }
    // Starts the program; whether it came to accept on the port.
    bool start(const QString& program, const QStringList& args)
    {
        process_.start(program, args);
        if (!process_.waitForStarted(5000))
            return false;
        return QTest::qWaitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port_);
                return s.waitForConnected(200);
            },
            10'000);
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace support
