/*
 * Carries the record of owed work between memory and disk, the turns through TelegramIncoming's
 * own JSON and the string maps through a pair of helpers. Loading is all or nothing for the
 * required entries: one turn or map value of the wrong kind gives none, never a partly filled
 * record. The handed-on count is the exception, dropped on its own when it doesn't fit.
 */
#include "base/telegram/telegram_owed.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One value that is not a string fails the whole map; an empty object gives an empty map, which is
// no failure.
std::optional<QMap<QString, QString>> owedStrings(const QJsonObject& object)
{
    QMap<QString, QString> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QJsonObject owedObject(const QMap<QString, QString>& map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

QString TelegramOwed::path(const QString& home) { return QDir(home).filePath("telegram-owed.json"); }

std::optional<TelegramOwed> TelegramOwed::load(const QString& path)
{
    const auto bytes = foundation::readFile(path);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject())
        return std::nullopt;
    foundation::JsonReader r(doc.object());
    const QJsonArray pending = r.array("pending");
    const QJsonObject waiting = r.object("waiting");
    const QJsonObject pullWatch = r.object("pullWatch");
    const QJsonObject pullSince = r.object("pullSince");
    const std::optional<bool> sentFirst = r.optionalBoolean("sentFirst");
    // Ours beside the required keys; a value that is no count is read as absent.
    const QJsonValue sent = doc.object().value("sent");
    if (!r.ok())
        return std::nullopt;
    TelegramOwed owed;
    for (const QJsonValue& p : pending) {
        // A turn that doesn't decode can't just be skipped: the handed-on count refers to
        // positions in this list.
        const auto in = p.isObject() ? TelegramIncoming::fromJson(p.toObject()) : std::nullopt;
        if (!in)
            return std::nullopt;
        owed.pending.append(*in);
    }
    const auto w = owedStrings(waiting);
    const auto pw = owedStrings(pullWatch);
    if (!w || !pw)
        return std::nullopt;
    owed.waiting = *w;
    owed.pullWatch = *pw;
    for (auto it = pullSince.begin(); it != pullSince.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        owed.pullSince.insert(it.key(), it.value().toDouble());
    }
    owed.sentFirst = sentFirst;
    // The count may not exceed the turns it counts: with two pending, 0 to 2 are kept and 3 leaves
    // `sent` unset. The bounds are checked before the narrowing to int.
    if (const auto n = foundation::integerValue(sent); n && *n >= 0 && *n <= owed.pending.size())
        owed.sent = int(*n);
    return owed;
}

void TelegramOwed::save(const QString& path) const
{
    // Only turns, waiting runs and watched pulls keep the file alive; a leftover start time or
    // handed-on count alone does not.
    if (nothingOwed()) {
        QFile::remove(path);
        return;
    }
    QJsonArray list;
    for (const TelegramIncoming& in : pending)
        list.append(in.toJson());
    QJsonObject since;
    for (auto it = pullSince.begin(); it != pullSince.end(); ++it)
        since.insert(it.key(), it.value());
    // An unset sentFirst is written as false, so it comes back from load() as false and no longer
    // as none.
    QJsonObject o{{"pending", list},
                  {"waiting", owedObject(waiting)},
                  {"pullWatch", owedObject(pullWatch)},
                  {"pullSince", since},
                  {"sentFirst", sentFirst.value_or(false)}};
    if (sent)
        o.insert("sent", *sent);
    foundation::writeFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Compact), true);
}
