#pragma once
// Debian's nginx as the overlay network's forwarder: `tailscale serve` hands each request on to
// the local server with the phone's Host line unchanged, and so does this, from a free port of
// 127.0.0.1 to another. Both ends stay on 127.0.0.1.
#include "support/local_server_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace support {

class NginxForwarder {
public:
    explicit NginxForwarder(quint16 to)
    {
        const QString conf = dir_.filePath("nginx.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(
            QStringLiteral(
                "worker_processes 1; daemon off; pid %1/nginx.pid; error_log %1/error.log;\n"
                "events { worker_connections 64; }\n"
                "http { access_log off; keepalive_timeout 0; client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                "  fastcgi_temp_path %1/fcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                "  server { listen 127.0.0.1:%2;\n"
                "    location / { proxy_pass http://127.0.0.1:%3; proxy_set_header Host $http_host; } } }\n")
                .arg(dir_.path())
                .arg(nginx_.port())
                .arg(to)
                .toUtf8());
        f.close();
        ready_ = nginx_.start(QStringLiteral("/usr/sbin/nginx"),
                              {QStringLiteral("-c"), conf, QStringLiteral("-p"), dir_.path()});
    }
    bool ready() const { return ready_; }
    quint16 port() const { return nginx_.port(); }
    QByteArray errors() const
    {
        QFile f(QDir(dir_.path()).filePath("error.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    LocalServerProcess nginx_;
    bool ready_ = false;
};

} // namespace support
