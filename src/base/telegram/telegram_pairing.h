#pragma once
// The one-time code that makes a Telegram user the bot's owner. A bot's user name is public, so
// whoever writes first must not get the owner's Claude: the owner sends the bot the code this
// application shows, valid for ten minutes and used once. Five wrong codes end it too, so a
// stranger cannot try codes until one fits.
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
    // Whether a message's text is the code in force: the code alone or after "/start ", any
    // case, blanks around it ignored. A match uses the code up; a miss counts against it.
    bool redeem(const QString& text, qint64 nowMs);
    void clear() { code_.reset(); }

    // A new random code of `length` letters and digits that cannot be mistaken for each other.
    static QString make();

private:
    std::optional<Code> code_;
    int misses_ = 0;
};
