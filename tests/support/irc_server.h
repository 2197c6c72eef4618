#pragma once
// Debian's ngircd as a local IRC server on a free port of 127.0.0.1, for the chat clients of the
// delivery tests to join a channel on, with no network beyond this machine.
#include "support/local_server_process.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace support {

class IrcServer {
public:
    IrcServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("ngircd"), {"/usr/sbin", "/usr/bin"});
        if (program.isEmpty())
            return;
        const QString conf = dir_.filePath("ngircd.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral("[Global]\nName = irc.test\nInfo = the tests' server\nListen = 127.0.0.1\nPorts = %1\n"
                               "PidFile = %2/ngircd.pid\nMotdPhrase = hello\n"
                               "[Options]\nPAM = no\nDNS = no\nIdent = no\n")
                    .arg(server_.port())
                    .arg(dir_.path())
                    .toUtf8());
        f.close();
        ready_ = server_.start(program, {QStringLiteral("--nodaemon"), QStringLiteral("--config"), conf});
    }
    bool ready() const { return ready_; }
    quint16 port() const { return server_.port(); }
    QString errors()
    {
        return QString::fromUtf8(server_.process().readAllStandardError() + server_.process().readAllStandardOutput());
    }

private:
    QTemporaryDir dir_;
    LocalServerProcess server_;
    bool ready_ = false;
};

} // namespace support
