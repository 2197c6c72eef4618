#pragma once
// telegram-handled.json in the data home: the owner's command the bridge began to act on, kept
// before it acts. Telegram hands an update again until the next poll confirms it, so after a
// crash the same "/pull" comes back; an update at or before the one kept here is never handed
// on again, and one left unfinished is told to the owner instead of being done twice.
#include <QString>
#include <optional>

struct TelegramHandled {
    QString bot;       // the bot's id (the token's piece before ":"): another bot's ids mean nothing here
    qint64 update = 0; // the update's id
    QString text;      // what the owner sent, as the notice after a restart quotes it
    bool done = false; // every effect and reply of it went out

    static QString path(const QString& home);
    // The bot id of a token, empty without one.
    static QString botOf(const QString& token);
    // None when the file is missing or does not decode.
    static std::optional<TelegramHandled> load(const QString& path);
    // Written whole and private (it holds the owner's words); false when it could not be.
    bool save(const QString& path) const;
};
