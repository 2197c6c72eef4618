#pragma once
// The folders file, "history/folders.json": the user's folders in creation order and which
// folder holds each filed session. Both members are required; written indented with sorted keys.
#include "base/history/history_folder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct HistoryFolders {
    QList<HistoryFolder> folders;
    QHash<QString, QString> sessions; // session id -> folder id

    bool operator==(const HistoryFolders&) const = default;

    static std::optional<HistoryFolders> fromJson(const QByteArray& bytes, QString* why = nullptr);
    QByteArray toJson() const;
};
