/*
 * Converts paired-phone records to JSON and back, for a single file that holds them all. Reading
 * is strict: one incomplete record makes the whole list unreadable, so a caller gets every phone
 * or none. Keys that the reader does not know are ignored, and so vanish at the next write.
 */
#include "base/phone/pippet_device.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject PippetDevice::toJson() const
{
    QJsonObject o{{QStringLiteral("device_id"), device_id},
                  {QStringLiteral("token_sha256"), token_sha256},
                  {QStringLiteral("device_name"), device_name},
                  {QStringLiteral("paired_at"), paired_at},
                  {QStringLiteral("last_seen"), last_seen}};
    // An unset option leaves its key out instead of writing null; fromJson reads both forms as
    // unset.
    if (voip)
        o.insert(QStringLiteral("voip"), *voip);
    if (voip_env)
        o.insert(QStringLiteral("voip_env"), *voip_env);
    return o;
}

std::optional<PippetDevice> PippetDevice::fromJson(const QJsonObject& o)
{
    // A missing key gives an undefined value, which fails each type test below just as a wrong
    // type does.
    const auto text = [&](const char* k) { return o.value(QLatin1String(k)); };
    if (!text("device_id").isString() || !text("token_sha256").isString() || !text("device_name").isString()
        || !text("paired_at").isDouble() || !text("last_seen").isDouble())
        return std::nullopt;
    PippetDevice d;
    d.device_id = text("device_id").toString();
    d.token_sha256 = text("token_sha256").toString();
    d.device_name = text("device_name").toString();
    d.paired_at = text("paired_at").toDouble();
    d.last_seen = text("last_seen").toDouble();
    // Null counts as absent here, but a number or an object under either key rejects the record.
    for (const auto& [key, field] : {std::pair{"voip", &d.voip}, std::pair{"voip_env", &d.voip_env}}) {
        const QJsonValue v = text(key);
        if (v.isUndefined() || v.isNull())
            continue;
        if (!v.isString())
            return std::nullopt;
        *field = v.toString();
    }
    return d;
}

std::optional<QList<PippetDevice>> PippetDevice::listFromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<PippetDevice> out;
    for (const QJsonValue& v : doc.array()) {
        // An element that is not an object ends the read too. An empty array gives an empty list,
        // which differs from none.
        const auto d = v.isObject() ? fromJson(v.toObject()) : std::nullopt;
        if (!d)
            return std::nullopt;
        out.append(*d);
    }
    return out;
}

QByteArray PippetDevice::listToJson(const QList<PippetDevice>& devices)
{
    QJsonArray a;
    for (const PippetDevice& d : devices)
        a.append(d.toJson());
    return QJsonDocument(a).toJson(QJsonDocument::Indented);
}
