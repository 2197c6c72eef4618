#pragma once
// A folder the user made to file sessions in, kept in the folders file. Its id never changes;
// only the name does, and a renamed folder is a different value.
#include <QJsonObject>
#include <QString>
#include <optional>

struct HistoryFolder {
    QString id; // a UUID in upper case
    QString name;

    bool operator==(const HistoryFolder& other) const;

    static std::optional<HistoryFolder> fromJson(const QJsonObject& object, QString* why = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const HistoryFolder& folder, size_t seed = 0);
