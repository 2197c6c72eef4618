#pragma once
// The organisation policy: features an organisation turns off, tools and MCP servers it
// denies, and a message for the features pane. Read once from policy.json.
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

    bool operator==(const Policy&) const = default;

    struct Candidate {
        QString path;
        bool enforced;
    };
    // Reads the first candidate that exists, reads and parses as a JSON object. Each logged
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
