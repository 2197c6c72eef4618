/*
 * Reads and writes the last command as one compact JSON object, with load() refusing a record in
 * which any of the four fields fails to decode, so a caller gets a whole record or none.
 */
#include "base/telegram/telegram_handled.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

QString TelegramHandled::path(const QString& home) { return QDir(home).filePath("telegram-handled.json"); }

// Takes the piece before the first colon, so "42:abc" gives "42"; a token without a colon comes
// back whole.
QString TelegramHandled::botOf(const QString& token) { return token.section(QLatin1Char(':'), 0, 0); }

std::optional<TelegramHandled> TelegramHandled::load(const QString& path)
{
    const auto bytes = foundation::readFile(path);
    const auto object = bytes ? foundation::parseObject(*bytes) : std::nullopt;
    if (!object)
        return std::nullopt;
    foundation::JsonReader r(*object);
    TelegramHandled h;
    h.bot = r.string("bot");
    h.update = r.integer("update");
    h.text = r.string("text");
    h.done = r.boolean("done");
    // The reader gathers failures from all four reads, so one check here covers them.
    if (!r.ok())
        return std::nullopt;
    return h;
}

bool TelegramHandled::save(const QString& path) const
{
    const QJsonObject o{{"bot", bot}, {"update", update}, {"text", text}, {"done", done}};
    return foundation::writeFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Compact), true);
}
