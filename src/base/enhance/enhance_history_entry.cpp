/*
 * Writes a saved ask as compact JSON and reads it back. Both methods shift the time by the same
 * constant, so a key or unit changed in one must change in the other, or files already saved are
 * refused or misread.
 */
#include "base/enhance/enhance_history_entry.h"

#include "base/foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
// 2001-01-01 00:00:00 UTC, in seconds since 1970: the zero of the file's times.
constexpr qint64 entryReferenceEpoch = 978'307'200;
} // namespace

namespace EnhanceHistory {

QByteArray Entry::toJson() const
{
    const QJsonObject o{
        {QStringLiteral("ask"), ask},
        {QStringLiteral("notes"), QJsonArray::fromStringList(notes)},
        {QStringLiteral("result"), result},
        {QStringLiteral("at"), at.toMSecsSinceEpoch() / 1000.0 - double(entryReferenceEpoch)},
        {QStringLiteral("sent"), sent},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Entry> Entry::fromJson(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = foundation::parseObject(bytes);
    if (!object)
        return std::nullopt;
    foundation::JsonReader r(*object);
    Entry e;
    e.ask = r.string(QStringLiteral("ask"));
    e.notes = r.stringList(QStringLiteral("notes"));
    e.result = r.string(QStringLiteral("result"));
    const double at = r.number(QStringLiteral("at"));
    e.sent = r.boolean(QStringLiteral("sent"));
    // One check judges all five reads; a time that isn't finite is refused too, as llround has no
    // defined result for it.
    if (!r.ok() || !std::isfinite(at))
        return std::nullopt;
    // Rounded, since the sum can land just under a whole millisecond and a cast would drop it: 1.5
    // becomes 978307201500.
    e.at = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((at + double(entryReferenceEpoch)) * 1000.0)));
    return e;
}

} // namespace EnhanceHistory
