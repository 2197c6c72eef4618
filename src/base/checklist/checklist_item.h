#pragma once
// One row of a checklist board as the engine's "show" carries it. Rows are read, never
// written: every change is an engine verb naming the row by its id, followed by a fresh show.
//
// Decoding is strict: a required member missing, null or of the wrong type, or an optional one
// of the wrong type, fails the row, and one failed row (or note) fails the whole list. Times
// stay texts; they are read only where one is shown or measured (ChecklistTimes).
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ChecklistItem {
    struct Note {
        QString at;
        QString by;
        QString text;
        bool operator==(const Note&) const = default;
        static std::optional<Note> fromJson(const QJsonValue& value);
    };

    qint64 id = 0;
    QString text;
    std::optional<QString> about;
    std::optional<QString> repo;
    QString list;
    QString added;
    QString by;
    QList<Note> notes;
    std::optional<qint64> estimate; // minutes
    std::optional<QString> proof;
    std::optional<QString> why;
    std::optional<QString> quote;
    std::optional<QString> accepted;
    std::optional<QString> started;
    std::optional<QString> finished;
    QStringList words; // earlier wordings, oldest first

    bool operator==(const ChecklistItem&) const = default;

    static std::optional<ChecklistItem> fromJson(const QJsonValue& value);
    // The "items" array: every row, or none when any row fails.
    static std::optional<QList<ChecklistItem>> listFromJson(const QJsonValue& value);
};

size_t qHash(const ChecklistItem::Note& note, size_t seed = 0);
size_t qHash(const ChecklistItem& item, size_t seed = 0);
