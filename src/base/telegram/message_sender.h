#pragma once
// Every text the bridge writes to Telegram: one "sendMessage" per piece (see message_pieces.h),
// in order, each awaited before the next, link previews off, in a forum topic when asked, and
// the rating buttons of a run under the last piece. Plain text: no parse mode is sent, so
// Telegram shows every character as written (markdown is turned to plain text before).
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class BotApi;

namespace message_sender {

// The rating keyboard of a run: "👍 Useful" and "👎 Not", the chosen one marked with "✓ ".
QJsonObject rateButtons(const QString& runID, const std::optional<QString>& chosen = std::nullopt);

// A piece Telegram could not take now (too many requests, a server error, no answer) is sent
// again while the application runs, after Telegram's "retry_after" or a growing pause: up to
// `attempts` tries in all, and only that piece, so no piece arrives twice.
inline constexpr int attempts = 8;
inline constexpr qint64 firstWaitMs = 5'000;
inline constexpr qint64 longestWaitMs = 60'000;

// Sends `text` to `chat` (none: nothing is sent). A piece refused for good (or after its tries)
// is logged and the next is still sent; `done` runs once, on the GUI thread, after the last
// piece's request ended, never inside the call, and not at all once `context` is gone.
void send(BotApi& api, const QString& text, const std::optional<QString>& rate, std::optional<qint64> chat,
          std::optional<qint64> thread, QObject* context, std::function<void()> done = {});
// The same, telling whether Telegram took every piece (false also for nothing sent at all), for
// a caller that keeps what it owes until it is delivered.
void sendChecked(BotApi& api, const QString& text, const std::optional<QString>& rate, std::optional<qint64> chat,
                 std::optional<qint64> thread, QObject* context, std::function<void(bool sent)> done);

} // namespace message_sender
