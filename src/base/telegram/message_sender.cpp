#include "base/telegram/message_sender.h"

#include "base/foundation/clock.h"
#include "base/foundation/strict_json.h"
#include "base/telegram/bot_api.h"
#include "base/telegram/message_pieces.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <memory>

QJsonObject message_sender::rateButtons(const QString& runID, const std::optional<QString>& chosen)
{
    const auto button = [&](const QString& text, const QString& verdict) {
        return QJsonObject{{"text", (chosen == verdict ? QStringLiteral("✓ ") : QString()) + text},
                           {"callback_data", "r:" + runID + ":" + verdict}};
    };
    return QJsonObject{{"inline_keyboard", QJsonArray{QJsonArray{button(QStringLiteral("👍 Useful"), "useful"),
                                                                 button(QStringLiteral("👎 Not"), "not")}}}};
}

namespace {

struct MessageSending {
    BotApi* api;
    QStringList pieces;
    std::optional<QString> rate;
    qint64 chat;
    std::optional<qint64> thread;
    QPointer<QObject> context;
    bool guarded;
    std::function<void(bool)> done;
    bool allSent = true;
    int tries = 0; // of the piece being sent
};

void sendPiece(std::shared_ptr<MessageSending> s, qsizetype at);

void sendNextPiece(std::shared_ptr<MessageSending> s, qsizetype at)
{
    if (s->guarded && !s->context)
        return;
    if (at >= s->pieces.size()) {
        if (s->done)
            s->done(s->allSent && !s->pieces.isEmpty());
        return;
    }
    s->tries = 0;
    sendPiece(std::move(s), at);
}

// How long to wait before the piece is tried again, none when it is not to be: Telegram's own
// "retry_after" for too many requests (as the poll loop honours it), a growing pause for a server
// error or a lost answer, never for a refusal of the message itself.
std::optional<qint64> retryWait(const std::optional<QJsonObject>& answer, int tries)
{
    if (tries >= message_sender::attempts)
        return std::nullopt;
    const qint64 backoff = qMin(message_sender::firstWaitMs << (tries - 1), message_sender::longestWaitMs);
    if (!answer)
        return backoff;
    const auto code = foundation::integerValue(answer->value("error_code"));
    const auto retryAfter = foundation::integerValue(answer->value("parameters").toObject().value("retry_after"));
    if (retryAfter && *retryAfter > 0)
        return qMax(message_sender::firstWaitMs, qMin(*retryAfter, qint64(3600)) * 1000);
    if (code && (*code == 429 || *code >= 500))
        return backoff;
    return std::nullopt;
}

void sendPiece(std::shared_ptr<MessageSending> s, qsizetype at)
{
    QJsonObject body{{"chat_id", s->chat}, {"text", s->pieces.at(at)}, {"disable_web_page_preview", true}};
    if (s->thread)
        body.insert("message_thread_id", *s->thread);
    if (at + 1 == s->pieces.size() && s->rate)
        body.insert("reply_markup", message_sender::rateButtons(*s->rate));
    ++s->tries;
    BotApi* api = s->api;
    api->call(QStringLiteral("sendMessage"), body, true, s->context, [s, at](std::optional<QJsonObject> answer) {
        // Telegram answers a message it took with that message.
        if (answer && answer->value("ok") == QJsonValue(true) && answer->value("result").isObject()) {
            sendNextPiece(s, at + 1);
            return;
        }
        if (answer && answer->value("ok") != QJsonValue(true)) {
            const QJsonValue description = answer->value("description");
            s->api->logLine("telegram: sendMessage: "
                            + (description.isString() ? description.toString() : QStringLiteral("failed")));
        }
        const std::optional<qint64> wait = retryWait(answer, s->tries);
        if (!wait) {
            // Refused for good, or tried often enough: the next piece still goes.
            s->allSent = false;
            sendNextPiece(s, at + 1);
            return;
        }
        // Only this piece goes again: the ones Telegram took are never sent twice.
        s->api->logLine(QStringLiteral("telegram: sendMessage: piece %1 of %2 again in %3 s")
                            .arg(at + 1)
                            .arg(s->pieces.size())
                            .arg(*wait / 1000));
        QPointer<BotApi> alive(s->api);
        s->api->scheduler()->after(*wait, [alive, s, at] {
            if (alive && !(s->guarded && !s->context))
                sendPiece(s, at);
        });
    });
}

} // namespace

void message_sender::send(BotApi& api, const QString& text, const std::optional<QString>& rate,
                          std::optional<qint64> chat, std::optional<qint64> thread, QObject* context,
                          std::function<void()> done)
{
    sendChecked(api, text, rate, chat, thread, context, [done = std::move(done)](bool) {
        if (done)
            done();
    });
}

void message_sender::sendChecked(BotApi& api, const QString& text, const std::optional<QString>& rate,
                                 std::optional<qint64> chat, std::optional<qint64> thread, QObject* context,
                                 std::function<void(bool sent)> done)
{
    auto s = std::make_shared<MessageSending>(
        MessageSending{&api, {}, rate, chat.value_or(0), thread, context, context != nullptr, std::move(done)});
    if (chat)
        s->pieces = message_pieces::cut(text);
    // Nothing to send still answers later, never inside the call.
    if (s->pieces.isEmpty()) {
        QTimer::singleShot(0, context ? context : &api, [s] { sendNextPiece(s, 0); });
        return;
    }
    sendNextPiece(s, 0);
}
