#include "base/telegram/message_sender.h"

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
};

void sendNextPiece(std::shared_ptr<MessageSending> s, qsizetype at)
{
    if (s->guarded && !s->context)
        return;
    if (at >= s->pieces.size()) {
        if (s->done)
            s->done(s->allSent && !s->pieces.isEmpty());
        return;
    }
    QJsonObject body{{"chat_id", s->chat}, {"text", s->pieces.at(at)}, {"disable_web_page_preview", true}};
    if (s->thread)
        body.insert("message_thread_id", *s->thread);
    if (at + 1 == s->pieces.size() && s->rate)
        body.insert("reply_markup", message_sender::rateButtons(*s->rate));
    s->api->call(QStringLiteral("sendMessage"), body, false, s->context, [s, at](std::optional<QJsonObject> message) {
        // Telegram answers a message it took with that message.
        if (!message)
            s->allSent = false;
        sendNextPiece(s, at + 1);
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
