#include "base/history/history_folder.h"

#include "base/foundation/strict_json.h"
#include "base/history/history_text.h"

#include <QHash>

bool HistoryFolder::operator==(const HistoryFolder& o) const
{
    return HistoryText::same(id, o.id) && HistoryText::same(name, o.name);
}

size_t qHash(const HistoryFolder& f, size_t seed) { return qHash(HistoryText::composed(f.id), seed); }

std::optional<HistoryFolder> HistoryFolder::fromJson(const QJsonObject& object, QString* why)
{
    foundation::JsonReader r(object);
    HistoryFolder f;
    f.id = r.string(QStringLiteral("id"));
    f.name = r.string(QStringLiteral("name"));
    if (!r.ok()) {
        if (why)
            *why = r.error();
        return std::nullopt;
    }
    return f;
}

QJsonObject HistoryFolder::toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}; }
