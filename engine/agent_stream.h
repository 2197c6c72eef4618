#pragma once
// Reading the agent's stream-json output: its session and model, its final result, and the
// failure it reports.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

class AgentStream {
public:
    // One line of the agent's standard output, without its line break. Returns whether the
    // line belongs in events.jsonl: JSON objects do, except a second "result".
    bool feed(const QByteArray& line);

    std::optional<QString> sessionId;  // from the init line
    std::optional<QString> model;      // from the init line
    std::optional<QJsonObject> result; // the "result" line
    QString reportedError;             // the classification the agent reported ("rate_limit", ...)
    QStringList errorTexts;            // texts of error messages and results, for classifying
    QStringList strayOutput;           // lines that were not JSON objects
};

// The error kind of a failed run, from what the agent reported and printed:
// 1. a reported "authentication_failed" or "rate_limit";
// 2. texts that say the model does not exist or is not available: "model_not_found";
// 3. texts that say the login is missing ("authentication_failed") or a limit is reached
//    ("rate_limit");
// 4. any other reported classification word;
// 5. otherwise "error".
QString errorKind(const QString& reported, const QStringList& texts);

// The result's "duration_ms" in whole milliseconds (readers take only whole numbers), or
// `fallback` when it is missing or not a number a qint64 holds.
qint64 durationMs(const QJsonObject& result, qint64 fallback);

// Hides tokens and keys in text bound for stderr.txt (the app logs part of it).
QString redactSecrets(const QString& text);

// The answer of a mission's own run, with the engine's markers taken out: the last
// "WATCH: <state>" line (watch runs only) and a "## Remember" section.
struct OwnReport {
    QString report;
    std::optional<QString> watch; // "done", "changed" or "same"
    QString remember;
};
OwnReport splitOwnReport(const QString& answer, bool watch);

} // namespace engine
