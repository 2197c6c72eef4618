/*
 * Converts a message to a JSON record and back under the same five keys, with a single check after
 * all the reads deciding whether the record counts.
 */
#include "base/telegram/telegram_incoming.h"

#include "base/foundation/strict_json.h"

std::optional<TelegramIncoming> TelegramIncoming::fromJson(const QJsonObject& object)
{
    foundation::JsonReader r(object);
    TelegramIncoming in;
    in.text = r.string("text");
    in.spoken = r.boolean("spoken");
    in.language = r.string("language");
    in.recognizer = r.string("recognizer"); // not a setting: the message's field
    in.image = r.optionalString("image");
    if (!r.ok())
        return std::nullopt;
    return in;
}

QJsonObject TelegramIncoming::toJson() const
{
    // not a setting: the message's fields
    QJsonObject o{{"text", text}, {"spoken", spoken}, {"language", language}, {"recognizer", recognizer}};
    // Without a photo the key is left out altogether, which fromJson() reads back as none.
    if (image)
        o.insert("image", *image);
    return o;
}
