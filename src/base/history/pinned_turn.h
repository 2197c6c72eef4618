#pragma once
// The user's own copy of a pinned prompt and its answer, kept in the pins file. A copy: it keeps
// its texts whatever later happens to the session.
#include <QJsonObject>
#include <QString>
#include <optional>

struct HistorySession;
struct HistoryTurn;

struct PinnedTurn {
    QString session;
    QString sessionTitle;
    std::optional<QString> at;
    QString prompt;
    QString answer;

    // The session's id, "|", then the identity of the turn it was made from.
    QString id() const;

    bool operator==(const PinnedTurn& other) const;

    static PinnedTurn of(const HistorySession& session, const HistoryTurn& turn);
    static std::optional<PinnedTurn> fromJson(const QJsonObject& object, QString* why = nullptr);
    // "at" is written only when present.
    QJsonObject toJson() const;
};

size_t qHash(const PinnedTurn& pin, size_t seed = 0);
