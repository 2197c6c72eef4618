#pragma once
// The organisation policy: features an organisation turns off, tools and MCP servers it
// denies, and a message for the features pane. Read once from policy.json.
//
// An enforced file that exists but cannot be read or does not parse stops the search: the
// user's own file never takes its place, and the record says it was unreadable so the
// features pane can tell the user.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Policy {
    QSet<QString> disabled;
    QStringList deniedTools;
    QStringList deniedMCP;
    std::optional<QString> message;
    std::optional<QString> source;
    bool enforced = false;
    // The file at `source` exists but could not be read as a JSON object; nothing of it applies.
    bool unreadable = false;

    bool operator==(const Policy&) const = default;

    struct Candidate {
        QString path;
        bool enforced;
    };
    // Reads the first candidate that exists, reads and parses as a JSON object; an enforced
    // candidate that exists but is unusable ends the search as an unreadable policy. Each logged
    // line goes to `log` (a file that exists but is unusable is named, never silently skipped).
    static Policy load(const QList<Candidate>& candidates, const std::function<void(const QString&)>& log);
    static Policy load();
    static const Policy& shared();

    // The system-wide file: the Corvane one when it exists at first use, else the Zephle one.
    static QString enforcedPath();
    static QString enforcedPath(const QString& systemConfig);
    // policy.json in the data home.
    static QString userPath();

    // The "policy: " log line of a loaded record.
    QString logLine() const;
};
