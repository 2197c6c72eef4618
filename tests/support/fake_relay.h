#pragma once
// A relay of the tests' own: a WebSocket server on 127.0.0.1 that sends the login challenge,
// checks the signature over the login proof with the identity the client names, answers
// "ready" and then passes frames: what the client sends is kept, and the test sends frames to
// it as a phone would through the relay.
#include "base/foundation/base64url.h"
#include "base/foundation/crypto.h"
#include "base/phone/relay_envelope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace support {

class FakeRelay : public QObject {
public:
    // How the relay behaves at the login.
    enum class Login { sound, binaryChallenge, noNonce, badNonce, errorInsteadOfReady };

    FakeRelay() : server_(QStringLiteral("fake relay"), QWebSocketServer::NonSecureMode)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, this, [this] { accept(); });
    }
    QString url(const QString& path = {}) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

    Login login = Login::sound;
    int connections = 0;
    QStringList paths;           // of each connection's request
    QList<QJsonObject> texts;    // control messages from the client, in order
    QList<QByteArray> frames;    // binary frames from the client
    QStringList order;           // "text:<t>" and "frame" as they came
    bool verified = false;       // the last login's signature checked out
    QPointer<QWebSocket> client; // the newest connection

    void sendFrame(const QByteArray& frame)
    {
        if (client)
            client->sendBinaryMessage(frame);
    }
    void sendText(const QJsonObject& o)
    {
        if (client)
            client->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    void drop()
    {
        if (client)
            client->abort();
    }
    QList<QJsonObject> policies() const
    {
        QList<QJsonObject> out;
        for (const auto& t : texts)
            if (t.value("t") == QLatin1String("policy"))
                out << t;
        return out;
    }

private:
    void accept()
    {
        while (QWebSocket* ws = server_.nextPendingConnection()) {
            ws->setParent(this);
            ++connections;
            paths << ws->requestUrl().path();
            client = ws;
            const QByteArray nonce = *crypto::randomBytes(24);
            QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, ws, nonce](const QString& text) {
                const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
                texts << o;
                order << "text:" + o.value("t").toString();
                if (o.value("t") != QLatin1String("login"))
                    return;
                const auto id = base64url::decode(o.value("id").toString());
                const auto sig = base64url::decode(o.value("sig").toString());
                verified = id && sig && o.value("sig").toString().size() == 86
                           && crypto::ed25519Verify(*id, RelayEnvelope::loginProof(host(), nonce), *sig);
                const QString answer = login == Login::errorInsteadOfReady ? R"({"t":"error","error":"no"})"
                                       : verified                          ? R"({"t":"ready"})"
                                                                           : R"({"t":"error","error":"bad signature"})";
                ws->sendTextMessage(answer);
            });
            QObject::connect(ws, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& f) {
                frames << f;
                order << "frame";
            });
            const QString nonceText = base64url::encode(nonce);
            switch (login) {
            case Login::binaryChallenge:
                ws->sendBinaryMessage(R"({"t":"challenge","nonce":")" + nonceText.toLatin1() + "\"}");
                break;
            case Login::noNonce:
                ws->sendTextMessage(R"({"t":"challenge"})");
                break;
            case Login::badNonce:
                ws->sendTextMessage(R"({"t":"challenge","nonce":"a b"})");
                break;
            default:
                ws->sendTextMessage(R"({"t":"challenge","nonce":")" + nonceText + "\"}");
            }
        }
    }

    QWebSocketServer server_;
};

} // namespace support
