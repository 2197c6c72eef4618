#pragma once
// telegram.json in the data home: the bot token, who the owner is and where reports go. It
// holds a secret, so it is written private to the user (0600) from the moment it exists, and
// read through the bounded reader like every stored file.
#include <QMap>
#include <QString>
#include <optional>

struct TelegramFile {
    QString token; // empty: no bot
    std::optional<qint64> ownerID;
    std::optional<QString> ownerName;
    std::optional<qint64> chatID;
    std::optional<qint64> groupID;
    QMap<QString, qint64> topics; // forum topic per mission; kept only together with a group
    std::optional<QString> sessionID;
    std::optional<QString> businessID;

    // "telegram.json" in the data home.
    static QString path();

    // The file's fields when it is a JSON object whose "token" is a string holding ":"; none
    // otherwise (missing, unreadable, malformed, no usable token). A key of another type
    // reads as absent.
    static std::optional<TelegramFile> load(const QString& path);
    // Pretty-printed with sorted keys, replaced in one step, 0600 throughout. False when nothing
    // was written.
    bool save(const QString& path) const;

    // A bot is set up: the file's "token" is a string holding ":".
    static bool configured(const QString& path);
    // ... and the file names an owner ("owner" present, any value).
    static bool hasOwner(const QString& path);
};
