#pragma once
// The phone stand-in of the relay tests (fixtures/relay/fake_phone.py, over Python's own
// cryptography): it seals requests to this machine and opens its answers, one JSON line each way.
#include "support/test_paths.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace support {

class FakePhone {
public:
    // Starts the phone for the machine with this identity and envelope key; ok() says whether it runs.
    FakePhone(const QString& macId, const QString& macKey)
    {
        // Debian's Python with its python3-cryptography, whatever else is first on the path.
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({fixture("/relay/fake_phone.py"), macId, macKey});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        const QJsonObject hello = readLine();
        id_ = hello.value("id").toString();
        key_ = hello.value("key").toString();
    }
    ~FakePhone()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    bool ok() const { return !id_.isEmpty(); }
    const QString& id() const { return id_; }
    const QString& key() const { return key_; }

    struct Sealed {
        QString id;
        QList<QByteArray> frames;
    };
    // A request sealed into frames: "method", "path" and the optional "headers", "body" (raw
    // here), "chunk", "key_in_header" and "id" of the stand-in's command.
    Sealed request(QJsonObject command, const QByteArray& body = {})
    {
        command.insert("op", "request");
        if (!body.isEmpty())
            command.insert("body", QString::fromLatin1(body.toBase64()));
        const QJsonObject out = ask(command);
        Sealed sealed{out.value("id").toString(), {}};
        for (const auto& f : out.value("frames").toArray())
            sealed.frames << QByteArray::fromBase64(f.toString().toLatin1());
        return sealed;
    }
    // The answer in frames sent to the phone: {"head", "body" (base64), "id"} or {"error"}.
    QJsonObject open(const QList<QByteArray>& frames)
    {
        QJsonArray list;
        for (const QByteArray& f : frames)
            list.append(QString::fromLatin1(f.toBase64()));
        return ask({{"op", "open"}, {"frames", list}});
    }

private:
    QJsonObject ask(const QJsonObject& command)
    {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        return readLine();
    }
    QJsonObject readLine()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return {};
        return QJsonDocument::fromJson(process_.readLine()).object();
    }

    QProcess process_;
    QString id_, key_;
};

} // namespace support
