/*
 * Converts the pinned sessions and turns to and from one JSON object with the keys "sessions" and
 * "turns"; reading is all or nothing, so a failed step gives no pins rather than a partial set.
 */
#include "base/history/history_pins.h"

#include "base/foundation/strict_json.h"
#include "base/history/json_list.h"

std::optional<HistoryPins> HistoryPins::fromJson(const QByteArray& bytes, QString* why)
{
    auto fail = [why](const QString& reason) -> std::optional<HistoryPins> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QString error;
    const auto object = foundation::parseObject(bytes, &error);
    if (!object)
        return fail(error);
    foundation::JsonReader r(*object);
    HistoryPins pins;
    pins.sessions = r.stringList(QStringLiteral("sessions"));
    const QJsonArray turns = r.array(QStringLiteral("turns"));
    // One check covers both reads above, so it has to stay ahead of any use of `turns`.
    if (!r.ok())
        return fail(r.error());
    // Takes `why` directly, so the failure below returns without going through `fail`.
    auto pinned = JsonList::records<PinnedTurn>(turns, QStringLiteral("\"turns\""), why);
    if (!pinned)
        return std::nullopt;
    pins.turns = std::move(*pinned);
    return pins;
}

QByteArray HistoryPins::toJson() const
{
    QJsonArray list;
    // Keeps the list's order in the array.
    for (const PinnedTurn& p : turns)
        list.append(p.toJson());
    return foundation::compactJson(QJsonObject{{QStringLiteral("sessions"), QJsonArray::fromStringList(sessions)},
                                               {QStringLiteral("turns"), list}});
}
