#pragma once
// The Bot API: one shared HTTP client for the bridge's calls. A method is a POST of a compact
// JSON object to <base>/bot<token>/<method>; the answer's body alone decides (its "ok",
// "result" and "description"), never the HTTP status.
//
// The token sits in every address, and Qt's error texts carry the address: nothing here logs an
// address or a network error text, only the method and Telegram's own description.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class BotApi : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<QJsonObject>)>;
    // Telegram hands bots files of up to 20 MB: the largest download taken.
    static constexpr qint64 fileLimit = 19'999'999;

    // `base` is the origin, e.g. "https://api.telegram.org".
    explicit BotApi(QString base, QObject* parent = nullptr);
    ~BotApi() override;

    void setToken(const QString& token) { token_ = token; }
    const QString& token() const { return token_; }
    // Authorities trusted beside the system's (a self-hosted server's, or a test's).
    void addAuthorities(const QList<QSslCertificate>& authorities);
    // Where failure lines go; Log::line unless set.
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    // One method call with the stored token. Not raw: `done` gets "result" when it is an
    // object, else none (an answer whose "ok" is not true is logged by method and
    // description). Raw: the whole answer object, whatever "ok" says. No token, a transport
    // failure or a body that is not a JSON object give none, unlogged. `done` runs once, on
    // the GUI thread, never inside the call, and not at all once `context` is gone.
    void call(const QString& method, const QJsonObject& params, bool raw, QObject* context, Answer done);
    // "getMe" with a token that is not stored (checking one at set-up): the whole answer object.
    void getMe(const QString& token, QObject* context, Answer done);
    // Fetches a file Telegram keeps for the bot ("getFile"'s "file_path") from
    // <base>/file/bot<token>/<path>: its bytes when the answer is 200 and no larger than
    // `limit`, else none (an error page is never taken for the file). Unlogged, like the calls.
    void download(const QString& filePath, qint64 limit, QObject* context,
                  std::function<void(std::optional<QByteArray>)> done);
    // A method whose parameters go as a body of another type (a multipart form with a file):
    // the whole answer object, or none as for a raw call.
    void upload(const QString& method, const QByteArray& contentType, const QByteArray& body, QObject* context,
                Answer done);

private:
    void post(const QString& token, const QString& method, const QByteArray* body, const QByteArray& contentType,
              QObject* context, std::function<void(std::optional<QJsonObject>)> done);

    QString base_;
    QString token_;
    QNetworkAccessManager* http_;
    QList<QSslCertificate> authorities_;
    std::function<void(const QString&)> log_;
};
