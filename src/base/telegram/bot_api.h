#pragma once
// The Bot API: one shared HTTP client for the bridge's calls. A method is a POST of a compact
// JSON object to <base>/bot<token>/<method>; the answer's body alone decides (its "ok",
// "result" and "description"), never the HTTP status.
//
// The token sits in every address, and Qt's error texts carry the address: nothing here logs an
// address or a network error text, only the method and Telegram's own description.
//
// A server that misbehaves cannot hold the bridge: every request has a total deadline (a long
// poll its own wait and a little more), however slowly the bytes come; an answer larger than any
// Telegram gives is refused as soon as it shows, and answers are decoded off the GUI thread.
#include "base/foundation/offload.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
namespace foundation {
class Scheduler;
}

class BotApi : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(std::optional<QJsonObject>)>;
    // Telegram hands bots files of up to 20 MB: the largest download taken.
    static constexpr qint64 fileLimit = 19'999'999;
    // Telegram's method answers are small (a hundred updates of long messages stay well under
    // it): a larger one is refused, unread.
    static constexpr qint64 answerLimit = 16 * 1024 * 1024;
    // Whole-request deadlines: a method call; a long poll beyond the wait it asks Telegram for;
    // a file's transfer.
    static constexpr qint64 callDeadlineMs = 60'000;
    static constexpr qint64 longPollMarginMs = 10'000;
    static constexpr qint64 transferDeadlineMs = 300'000;
    // The deadline of a call of `method` with `params`: a "getUpdates" that asks Telegram to
    // hold it for its "timeout" gets that wait plus the margin.
    static qint64 deadlineOf(const QString& method, const QJsonObject& params);

    // `base` is the origin, e.g. "https://api.telegram.org".
    explicit BotApi(QString base, QObject* parent = nullptr);
    ~BotApi() override;

    void setToken(const QString& token) { token_ = token; }
    const QString& token() const { return token_; }
    // Authorities trusted beside the system's (a self-hosted server's, or a test's).
    void addAuthorities(const QList<QSslCertificate>& authorities);
    // Where failure lines go; Log::line unless set.
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }
    // Where the waits before a retry run, where the requests' deadlines run (both the GUI
    // thread's timers unless set), and where answers are decoded (the global thread pool unless
    // set).
    void setScheduler(foundation::Scheduler* scheduler) { scheduler_ = scheduler; }
    void setDeadlines(foundation::Scheduler* deadlines) { deadlines_ = deadlines; }
    void setOffload(foundation::Offload offload) { offload_ = std::move(offload); }
    foundation::Scheduler* scheduler() const { return scheduler_; }
    // One line to where this client's failure lines go.
    void logLine(const QString& line) const { log_(line); }

    // Why a request got no answer from Telegram at all, told without the address (which holds
    // the token).
    enum class Unreached {
        certificate, // the server's certificate is not one this machine trusts
        name,        // the server's name did not resolve
        timeOut,     // no whole answer in time
        connection,  // no connection, or it broke off
        answer,      // something answered, but not with a Bot API answer
    };
    // The words for a reason, as the status line and the log say it.
    static QString reasonText(Unreached why);
    // The reason of this client's last request when it went unanswered; none once one was answered.
    std::optional<Unreached> unreached() const { return unreached_; }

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
              qint64 deadlineMs, QObject* context, std::function<void(std::optional<QJsonObject>)> done);
    // Ends `reply` once `ms` have passed; what the returned flag says afterwards: it was ended so.
    std::shared_ptr<bool> deadline(QNetworkReply* reply, qint64 ms);

    QString base_;
    QString token_;
    QNetworkAccessManager* http_;
    QList<QSslCertificate> authorities_;
    std::function<void(const QString&)> log_;
    foundation::Scheduler* scheduler_ = nullptr;
    foundation::Scheduler* deadlines_ = nullptr;
    foundation::Offload offload_;
    std::optional<Unreached> unreached_;
};
