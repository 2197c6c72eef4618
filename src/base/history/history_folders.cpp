#include "base/history/history_folders.h"

#include "base/foundation/strict_json.h"
#include "base/history/json_list.h"

std::optional<HistoryFolders> HistoryFolders::fromJson(const QByteArray& bytes, QString* why)
{
    auto fail = [why](const QString& reason) -> std::optional<HistoryFolders> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QString error;
    const auto object = foundation::parseObject(bytes, &error);
    if (!object)
        return fail(error);
    foundation::JsonReader r(*object);
    const QJsonArray folders = r.array(QStringLiteral("folders"));
    const QJsonObject sessions = r.object(QStringLiteral("sessions"));
    if (!r.ok())
        return fail(r.error());
    auto made = JsonList::records<HistoryFolder>(folders, QStringLiteral("\"folders\""), why);
    if (!made)
        return std::nullopt;
    HistoryFolders out;
    out.folders = std::move(*made);
    for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it) {
        if (!it->isString())
            return fail(QStringLiteral("\"sessions\".\"%1\" is not a string").arg(it.key()));
        out.sessions.insert(it.key(), it->toString());
    }
    return out;
}

QByteArray HistoryFolders::toJson() const
{
    QJsonArray list;
    for (const HistoryFolder& f : folders)
        list.append(f.toJson());
    QJsonObject filed;
    for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it)
        filed.insert(it.key(), *it);
    return foundation::toSortedPrettyJson(
        QJsonObject{{QStringLiteral("folders"), list}, {QStringLiteral("sessions"), filed}});
}
