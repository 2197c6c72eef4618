#pragma once
// Arrays of records decoded as a whole (an engine answer, the pins or folders of a file): the
// first element that is not an object or does not decode fails all of them, naming where.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <optional>

namespace JsonList {

// Each element of `array` as a record; `where` names the array in the reason ("\"turns\"").
template <class T> std::optional<QList<T>> records(const QJsonArray& array, const QString& where, QString* why)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString reason = QStringLiteral("is not an object");
        std::optional<T> item = array.at(i).isObject() ? T::fromJson(array.at(i).toObject(), &reason) : std::nullopt;
        if (!item) {
            if (why)
                *why = QStringLiteral("%1[%2] %3").arg(where).arg(i).arg(reason);
            return std::nullopt;
        }
        out.append(std::move(*item));
    }
    return out;
}

template <class T> std::optional<QList<T>> decode(const QByteArray& bytes, QString* why)
{
    auto fail = [why](const QString& reason) -> std::optional<QList<T>> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(error.errorString());
    if (!doc.isArray())
        return fail(QStringLiteral("not an array"));
    const QJsonArray array = doc.array();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString reason;
        std::optional<T> item = array.at(i).isObject() ? T::fromJson(array.at(i).toObject(), &reason) : std::nullopt;
        if (!item)
            return fail(
                QStringLiteral("[%1] %2").arg(i).arg(reason.isEmpty() ? QStringLiteral("is not an object") : reason));
        out.append(std::move(*item));
    }
    return out;
}

} // namespace JsonList
