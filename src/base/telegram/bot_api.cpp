/*
 * Sends the bot's requests through one network manager and hands each outcome to a callback.
 * call(), getMe() and upload() all end in post(), which starts the request, bounds its time and
 * size, works out why it failed and has the body decoded through `offload_`. download() takes a
 * path of its own, because it wants bytes and not JSON. post() records its outcome in
 * `unreached_`, which download() leaves alone. Apart from getMe(), requests need setToken() first
 * and otherwise answer none.
 */
#include "base/telegram/bot_api.h"

#include "base/foundation/clock.h"
#include "base/foundation/strict_json.h"
#include "base/shell/log.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// Longer than the 50-second long poll the poll loop asks for, so a normal long poll never
// runs into it. It counts silence only: the whole request has its deadline besides.
constexpr int botApiRequestTimeoutMs = 60'000;
std::optional<QJsonObject> botApiAnswerObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Codes without a case of their own, such as a refused or a closed connection, count as
// `connection`.
BotApi::Unreached botApiUnreachedOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return BotApi::Unreached::certificate;
    case QNetworkReply::HostNotFoundError:
        return BotApi::Unreached::name;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer's own time-out ends it so
        return BotApi::Unreached::timeOut;
    default:
        return BotApi::Unreached::connection;
    }
}

} // namespace

QString BotApi::reasonText(Unreached why)
{
    switch (why) {
    case Unreached::certificate:
        return QStringLiteral("its certificate isn't trusted");
    case Unreached::name:
        return QStringLiteral("its name can't be found");
    case Unreached::timeOut:
        return QStringLiteral("no answer in time");
    case Unreached::connection:
        return QStringLiteral("no connection");
    case Unreached::answer:
        return QStringLiteral("the answer isn't Telegram's");
    }
    return QStringLiteral("no connection");
}

BotApi::BotApi(QString base, QObject* parent)
    : QObject(parent),
      base_(std::move(base)),
      http_(new QNetworkAccessManager(this)),
      log_([](const QString& line) { Log::line(line); }),
      scheduler_(&foundation::Scheduler::main()),
      deadlines_(&foundation::Scheduler::main()),
      offload_(foundation::poolOffload())
{
    // Nothing of the bot's traffic is kept: no cookies, and Qt's manager has no disk cache
    // unless one is set.
    http_->setCookieJar(nullptr);
}

BotApi::~BotApi() = default;

qint64 BotApi::deadlineOf(const QString& method, const QJsonObject& params)
{
    if (method != QLatin1String("getUpdates"))
        return callDeadlineMs;
    // A "timeout" of 50 gives 50 * 1000 + 10000 = 60000 ms. The wait is capped at 3600 s, so a
    // huge value can neither overflow the product nor stretch the deadline past 3610000 ms. A
    // missing, zero or negative one gets the plain call deadline.
    const auto wait = foundation::integerValue(params.value("timeout"));
    return wait && *wait > 0 ? qMin(*wait, qint64(3600)) * 1000 + longPollMarginMs : callDeadlineMs;
}

std::shared_ptr<bool> BotApi::deadline(QNetworkReply* reply, qint64 ms)
{
    auto passed = std::make_shared<bool>(false);
    QPointer<QNetworkReply> guard(reply);
    // Held in a local so that the cancel below reaches the scheduler that has the task, even when
    // setDeadlines() has switched to another meanwhile.
    foundation::Scheduler* scheduler = deadlines_;
    const foundation::TaskId task = scheduler->after(ms, [guard, passed] {
        if (!guard || guard->isFinished())
            return;
        *passed = true;
        // The flag is set before this because abort() can emit finished() before it returns, and
        // post()'s handler reads the flag there.
        guard->abort();
    });
    // Without the cancel, each quickly answered request would leave its task waiting for the rest
    // of the deadline.
    connect(reply, &QNetworkReply::finished, this, [scheduler, task] { scheduler->cancel(task); });
    return passed;
}

void BotApi::addAuthorities(const QList<QSslCertificate>& authorities) { authorities_ += authorities; }

void BotApi::call(const QString& method, const QJsonObject& params, bool raw, QObject* context, Answer done)
{
    if (token_.isEmpty()) {
        // Goes through the event loop so that `done` never runs inside the caller's own call; with
        // `context` as the receiver, it is dropped when that object goes first.
        QTimer::singleShot(0, context ? context : this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    const QByteArray body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    post(token_, method, &body, QByteArrayLiteral("application/json"), deadlineOf(method, params), context,
         [this, method, raw, done = std::move(done)](std::optional<QJsonObject> answer) {
             if (!answer || raw) {
                 done(answer);
                 return;
             }
             // The comparison covers type and value: a missing "ok", the string "true" or the
             // number 1 all count as failed.
             if (answer->value("ok") != QJsonValue(true)) {
                 const QJsonValue description = answer->value("description");
                 log_("telegram: " + method + ": "
                      + (description.isString() ? description.toString() : QStringLiteral("failed")));
             }
             // A logged failure comes through here too. A "result" that is a bare true or an array
             // gives none, so a caller that needs one must ask for the raw answer.
             const QJsonValue result = answer->value("result");
             done(result.isObject() ? std::optional(result.toObject()) : std::nullopt);
         });
}

void BotApi::download(const QString& filePath, qint64 limit, QObject* context,
                      std::function<void(std::optional<QByteArray>)> done)
{
    const QUrl url(base_ + "/file/bot" + token_ + "/" + filePath, QUrl::StrictMode);
    // `filePath` becomes part of the address, so it is checked before anything is sent. The ".."
    // test looks at the whole text: "a..b" is refused as well.
    if (token_.isEmpty() || filePath.isEmpty() || filePath.contains(QLatin1String("..")) || !url.isValid()
        || url.host().isEmpty()) {
        QTimer::singleShot(0, context ? context : this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(botApiRequestTimeoutMs);
    if (!authorities_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Adds to the default configuration's list; setting the list instead would drop the
        // system's authorities.
        tls.addCaCertificates(authorities_);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = http_->get(request);
    // The returned flag is not needed: a download that ran out of time ends in an error and gives
    // none like other failures.
    deadline(reply, transferDeadlineMs);
    QPointer<QObject> guard(context);
    // A null `guard` alone could mean that no context was given or that it has been destroyed;
    // this tells the two apart.
    const bool guarded = context != nullptr;
    // A file larger than the limit is given up as soon as it shows, not read whole first.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        // `total` is -1 while the server has not told the length; then only the running count can
        // pass the limit.
        if (received > limit || total > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, guard, guarded, limit, done = std::move(done)] {
        // Stands before the early return so that the reply is freed even when the context is gone;
        // deferred because the reply is still emitting its signal.
        reply->deleteLater();
        if (guarded && !guard)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        QByteArray bytes = reply->readAll();
        // Checks the bytes themselves, so the limit does not rest on progress signals alone.
        // Exactly `limit` bytes still pass.
        if (bytes.size() > limit) {
            done(std::nullopt);
            return;
        }
        done(std::move(bytes));
    });
}

void BotApi::getMe(const QString& token, QObject* context, Answer done)
{
    // The null body makes post() send a bare POST. `token_` stays as it is, but the outcome still
    // lands in `unreached_`.
    post(token, QStringLiteral("getMe"), nullptr, {}, callDeadlineMs, context, std::move(done));
}

void BotApi::upload(const QString& method, const QByteArray& contentType, const QByteArray& body, QObject* context,
                    Answer done)
{
    if (token_.isEmpty()) {
        QTimer::singleShot(0, context ? context : this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // Gets the longer transfer deadline since the body may carry a file. The answer is passed on
    // as it came, so an "ok" of false is not logged here.
    post(token_, method, &body, contentType, transferDeadlineMs, context, std::move(done));
}

// Sends one POST and sorts its end in a fixed order: too large, too late, no HTTP answer, then
// whatever the body decodes to. `body` is read only before this returns, so callers may point it
// at a local.
void BotApi::post(const QString& token, const QString& method, const QByteArray* body, const QByteArray& contentType,
                  qint64 deadlineMs, QObject* context, std::function<void(std::optional<QJsonObject>)> done)
{
    const QUrl url(base_ + "/bot" + token + "/" + method, QUrl::StrictMode);
    // An empty base, for example, leaves no scheme or host. Nothing is sent then, and `unreached_`
    // keeps its earlier value.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        QTimer::singleShot(0, context ? context : this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(botApiRequestTimeoutMs);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!authorities_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(authorities_);
        request.setSslConfiguration(tls);
    }
    // Without a body the request carries no content type either (a plain post would add a form one).
    QNetworkReply* reply = body ? http_->post(request, *body) : http_->sendCustomRequest(request, "POST");
    const std::shared_ptr<bool> late = deadline(reply, deadlineMs);
    // An answer larger than any of Telegram's is given up as soon as it shows, never read whole.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (!*tooLarge && (received > answerLimit || total > answerLimit)) {
            *tooLarge = true;
            // As in deadline(), the flag must be set first: the finished handler can run inside
            // abort().
            reply->abort();
        }
    });
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, guard, guarded, method, deadlineMs, late, tooLarge, done = std::move(done)] {
                reply->deleteLater();
                if (guarded && !guard)
                    return;
                // Both flags are tested before the reply's error, because either abort shows up as
                // OperationCanceledError, which botApiUnreachedOf() would report as a time-out
                // even for an oversized answer.
                if (*tooLarge) {
                    unreached_ = Unreached::answer;
                    log_("telegram: " + method
                         + QStringLiteral(": answer refused, larger than %1 MB").arg(answerLimit / (1024 * 1024)));
                    done(std::nullopt);
                    return;
                }
                if (*late) {
                    unreached_ = Unreached::timeOut;
                    log_("telegram: " + method
                         + QStringLiteral(": no whole answer within %1 s, given up").arg(deadlineMs / 1000));
                    done(std::nullopt);
                    return;
                }
                // A transport failure ends here unlogged: its error text names the address, token and all.
                if (reply->error() != QNetworkReply::NoError
                    && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
                    // Only a reply without an HTTP status gets here. A 400, say, is an error to Qt
                    // as well but goes on to decoding, since its body can hold Telegram's
                    // description.
                    unreached_ = botApiUnreachedOf(reply->error());
                    done(std::nullopt);
                    return;
                }
                // Decoded on a worker: a large answer must not stop the GUI thread.
                auto bytes = std::make_shared<QByteArray>(reply->readAll());
                // Filled by the worker and read by the last callback, which share it. The worker
                // gets the bytes already read and never touches the reply, which belongs to this
                // thread and is about to be deleted.
                auto answer = std::make_shared<std::optional<QJsonObject>>();
                // An answer that broke off is a lost connection; a whole one that does not
                // decode (a proxy's page) was not Telegram's.
                const Unreached why
                    = reply->error() != QNetworkReply::NoError && reply->error() <= QNetworkReply::UnknownNetworkError
                          ? botApiUnreachedOf(reply->error())
                          : Unreached::answer;
                // `why` was settled while the reply still existed and counts only if decoding
                // fails. Qt's codes up to UnknownNetworkError are connection trouble; a 404 page
                // has a higher one, so it gives `answer`.
                offload_(
                    guarded ? guard.data() : this,
                    [bytes, answer] {
                        *answer = botApiAnswerObject(*bytes);
                        // The raw body can be up to 16 MB and is not needed once parsed.
                        bytes->clear();
                    },
                    [self = QPointer<BotApi>(this), answer, why, done] {
                        // Any decoded object clears the reason, even one whose "ok" is false: the
                        // server was reached and did answer.
                        if (self)
                            self->unreached_ = *answer ? std::nullopt : std::optional(why);
                        done(std::move(*answer));
                    });
            });
}
