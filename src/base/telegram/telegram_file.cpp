/*
 * Loads and saves the bridge's settings, kept as one JSON object: token, owner, chat, group,
 * topics and session. Loading and both quick checks go through telegramFileObject, so a file that
 * can't be read, isn't a JSON object or lacks a usable token counts as absent for all of them. The
 * other fields are optional, and a string field of another type loads as none without failing the
 * file.
 */
#include "base/telegram/telegram_file.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The file as a JSON object with a usable token, else none.
std::optional<QJsonObject> telegramFileObject(const QString& path)
{
    const auto bytes = foundation::readFile(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue token = object.value("token");
    // Only the shape is tested: "12:ab" passes and "12ab" doesn't. Whether Telegram accepts the
    // token isn't known here.
    if (!token.isString() || !token.toString().contains(':'))
        return std::nullopt;
    return object;
}

std::optional<QString> telegramFileString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString TelegramFile::path()
{
    // Worked out on the first call and kept, so a later change of the home folder has no effect in
    // this process.
    static const QString at = QDir(Zephle::home()).filePath("telegram.json");
    return at;
}

std::optional<TelegramFile> TelegramFile::load(const QString& path)
{
    const auto object = telegramFileObject(path);
    if (!object)
        return std::nullopt;
    TelegramFile file;
    file.token = object->value("token").toString();
    file.ownerID = foundation::integerValue(object->value("owner"));
    file.ownerName = telegramFileString(*object, "owner_name");
    file.chatID = foundation::integerValue(object->value("chat"));
    file.groupID = foundation::integerValue(object->value("group"));
    const QJsonObject topics = object->value("topics").toObject();
    for (auto it = topics.begin(); it != topics.end(); ++it) {
        // A topic whose value gives no integer is left out, and the rest still load.
        if (const auto id = foundation::integerValue(it.value()))
            file.topics.insert(it.key(), *id);
    }
    file.sessionID = telegramFileString(*object, "session");
    file.businessID = telegramFileString(*object, "business");
    return file;
}

bool TelegramFile::save(const QString& path) const
{
    // Built anew from the fields, so a key that has no field here doesn't survive a load and save.
    QJsonObject object;
    object.insert("token", token);
    if (ownerID)
        object.insert("owner", *ownerID);
    if (ownerName)
        object.insert("owner_name", *ownerName);
    if (chatID)
        object.insert("chat", *chatID);
    // Topics are written only along with their group; without a group id the map is left out of
    // the file.
    if (groupID) {
        object.insert("group", *groupID);
        QJsonObject map;
        for (auto it = topics.begin(); it != topics.end(); ++it)
            map.insert(it.key(), it.value());
        object.insert("topics", map);
    }
    if (sessionID)
        object.insert("session", *sessionID);
    if (businessID)
        object.insert("business", *businessID);
    // QJsonObject keeps its keys sorted, so the indented form is the sorted one.
    return foundation::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), true);
}

bool TelegramFile::configured(const QString& path) { return telegramFileObject(path).has_value(); }

bool TelegramFile::hasOwner(const QString& path)
{
    const auto object = telegramFileObject(path);
    // Tests only that the key is there. save writes it only when ownerID is set, so a saved file
    // without an owner gives false.
    return object && object->contains("owner");
}
