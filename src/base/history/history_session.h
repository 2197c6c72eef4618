#pragma once
// One past Claude Code session as the engine's "history" lists it. Decoded strictly: a
// required member missing, null or of another type fails the record, and one failing record
// fails the whole answer. Texts that are canonically equivalent compare equal.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct HistorySession {
    struct Tokens {
        qint64 in = 0;
        qint64 out = 0;
        qint64 cache_write = 0;
        qint64 cache_read = 0;
        bool operator==(const Tokens&) const = default;
    };

    QString id;
    QString path;
    QString project;
    QString title;
    QString first;
    qint64 prompts = 0;
    qint64 images = 0;
    qint64 requests = 0;
    Tokens tokens;
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<bool> headless;
    std::optional<bool> archived;
    std::optional<bool> inApp;
    std::optional<QString> appTitle;
    std::optional<QStringList> parts;
    std::optional<QString> account;
    std::optional<bool> here;
    std::optional<bool> fork;
    std::optional<bool> byClaude;

    // The project's folder name; a worktree of a repository counts as the repository.
    QString folder() const;
    // `end` as a moment, with or without fractional seconds; none when absent or unreadable.
    std::optional<QDateTime> date() const;
    // The name the lists show and search: `appTitle` when there is one (even empty), else `title`.
    QString shownName() const { return appTitle.value_or(title); }

    bool operator==(const HistorySession& other) const;

    static std::optional<HistorySession> fromJson(const QJsonObject& object, QString* why = nullptr);
    // The whole answer, an array of sessions; none when it is not one or any element fails.
    static std::optional<QList<HistorySession>> listFromJson(const QByteArray& bytes, QString* why = nullptr);
};

size_t qHash(const HistorySession& session, size_t seed = 0);
