#pragma once
// What the fleet's channels line reads of the Telegram bridge: whether the owner's bot is on and
// its user name. The bridge installs its own; until it does, the line names no Telegram.
#include <QString>
#include <optional>

class TelegramPresence {
public:
    virtual ~TelegramPresence() = default;
    virtual bool enabled() const = 0;
    virtual std::optional<QString> botName() const = 0;

    // The running app's bridge, installed by src/app/wiring/telegram_wiring.cpp; null until then.
    static TelegramPresence*& installed()
    {
        static TelegramPresence* presence = nullptr;
        return presence;
    }
};
