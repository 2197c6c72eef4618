#pragma once
// The push service of the ringing tests (fixtures/push/fake_push.py, Debian's Python with h2
// and cryptography): HTTP/2 over TLS on 127.0.0.1 with the test authority's certificate. It
// checks every request's path, headers, body and the provider token's ES256 signature against
// the test key's public half, answers as the answers file says, and logs each request.
#include "base/foundation/es256.h"
#include "support/fake_bot_api.h"
#include "support/test_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

namespace support {

// A push key of the tests' own, "AuthKey_<id>.p8" in PKCS #8 PEM as the developer site hands
// them out, made by openssl.
inline QByteArray makePushKey()
{
    QTemporaryDir dir;
    QProcess p;
    p.start("openssl",
            {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", dir.filePath("key.pem")});
    if (!p.waitForFinished(30'000) || p.exitCode() != 0)
        return {};
    QFile f(dir.filePath("key.pem"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FakePush {
public:
    FakePush(const QByteArray& keyPem, const QString& keyId, const QString& issuer, const QString& topic)
    {
        const BotApiAuthority& a = BotApiAuthority::get();
        const auto key = crypto::Es256Key::fromPem(keyPem);
        if (!a.ok || !key)
            return;
        write("server.pem", a.server.toPem());
        write("server.key", a.key.toPem());
        write("public.pem", key->publicPem());
        setAnswers({});
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({fixture("/push/fake_push.py"), dir_.filePath("server.pem"), dir_.filePath("server.key"),
                               dir_.filePath("public.pem"), keyId, issuer, topic, dir_.filePath("answers.json"),
                               dir_.filePath("log.jsonl")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (process_.waitForReadyRead(15'000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~FakePush()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    bool ok() const { return port_ > 0; }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
    static QList<QSslCertificate> authorities() { return {BotApiAuthority::get().authority}; }

    // {"<device token>": {"status": 400, "reason": "BadDeviceToken"}}; others get 200.
    void setAnswers(const QJsonObject& answers) { write("answers.json", QJsonDocument(answers).toJson()); }
    // Every request so far, in the order they came.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(dir_.filePath("log.jsonl"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd())
            out << QJsonDocument::fromJson(f.readLine()).object();
        return out;
    }

private:
    void write(const char* name, const QByteArray& bytes)
    {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace support
