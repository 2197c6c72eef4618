#pragma once
// Every text the bridge writes to Telegram: one "sendMessage" per piece (see message_pieces.h),
// in order, each awaited before the next, link previews off, in a forum topic when asked, and
// the rating buttons of a run under the last piece. Plain text: no parse mode is sent, so
// Telegram shows every character as written (markdown is turned to plain text before).
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class BotApi;

namespace message_sender {

// The rating keyboard of a run: "👍 Useful" and "👎 Not", the chosen one marked with "✓ ".
QJsonObject rateButtons(const QString& runID, const std::optional<QString>& chosen = std::nullopt);

// Sends `text` to `chat` (none: nothing is sent). A refused or lost piece is not retried and
// the next is still sent; `done` runs once, on the GUI thread, after the last piece's request
// ended, never inside the call, and not at all once `context` is gone.
void send(BotApi& api, const QString& text, const std::optional<QString>& rate, std::optional<qint64> chat,
          std::optional<qint64> thread, QObject* context, std::function<void()> done = {});
// The same, telling whether Telegram took every piece (false also for nothing sent at all), for
// a caller that keeps what it owes until it is delivered.
void sendChecked(BotApi& api, const QString& text, const std::optional<QString>& rate, std::optional<qint64> chat,
                 std::optional<qint64> thread, QObject* context, std::function<void(bool sent)> done);

} // namespace message_sender
