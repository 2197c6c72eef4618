#pragma once
// One message of the owner waiting for, or being given to, the bridge's live session: what was
// typed, the transcript of a voice note, or a photo's question with the photo.
#include <QJsonObject>
#include <QString>
#include <optional>

struct TelegramIncoming {
    QString text;
    bool spoken = false;
    QString language;
    QString recognizer;           // "Telegram · typed", "Telegram · photo", "Telegram · <recognizer>"
    std::optional<QString> image; // a downloaded photo, as an absolute file URL
    bool operator==(const TelegramIncoming&) const = default;

    // Every member but "image" is required; a wrong type fails the record.
    static std::optional<TelegramIncoming> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};
