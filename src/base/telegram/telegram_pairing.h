#pragma once
// The one-time code that makes a Telegram user the bot's owner. A bot's user name is public, so
// whoever writes first must not get the owner's Claude: the owner sends the bot the code this
// application shows, valid for ten minutes and used once. Each sender has five tries at a code,
// so a stranger cannot try codes until one fits, nor use the owner's code up by guessing: a
// stranger's misses count against the stranger only.
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class TelegramPairing {
public:
    static constexpr qint64 lifetimeMs = 10 * 60 * 1000;
    static constexpr int tries = 5;
    static constexpr int length = 8;

    struct Code {
        QString value;
        qint64 expiresMs = 0;
    };

    // The code in force, a new one when there is none or it has expired.
    Code code(qint64 nowMs);
    // The code in force without making one.
    std::optional<Code> current(qint64 nowMs) const;
    // Whether a message's text from `sender` is the code in force: the code alone or after
    // "/start ", any case, blanks around it ignored. A match uses the code up. A text shaped like
    // a code that is not it counts against that sender; after five, that sender's tries at this
    // code are all refused. Other words are no try.
    bool redeem(const QString& text, qint64 sender, qint64 nowMs);
    // Whether `sender` is yet to be told how to pair while this code (or the lack of one) holds:
    // true once per sender, until a new code is made.
    bool hintDue(qint64 sender);
    void clear();

    // A new random code of `length` letters and digits that cannot be mistaken for each other.
    static QString make();

private:
    std::optional<Code> code_;
    QHash<qint64, int> misses_;
    QSet<qint64> hinted_;
};
