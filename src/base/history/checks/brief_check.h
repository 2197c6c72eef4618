#pragma once
// The take to chat's self-test: the engine's `brief` and a briefing run driven directly and
// waited for on the calling thread, the briefing written as its chat message to a file and
// judged by four fixed criteria, one printed line each. It answers the process's exit status:
// 0 when all four passed, else 1 (also when there is no engine, no session or no run).
#include "base/foundation/engine_request.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace BriefCheck {

struct Deps {
    // The engine program (none without an engine root) and the engine environment.
    foundation::EngineRequest engine;
    QString home; // the data home the runs are read from
    std::function<void(const QString& line)> print;
    std::function<void(qint64 ms)> sleep;
    std::function<qint64()> nowMs;
    // Writes the session text privately for the engine to copy; its path, or none.
    std::function<std::optional<QString>(const QByteArray& text)> writeContext;
    // How long the briefing is waited for.
    qint64 waitMs = 180'000;
    qint64 pollMs = 500;

    // Zephle's engine and data home, the private temporary folder, the real clock.
    static Deps process(std::function<void(const QString&)> print);
};

struct Criterion {
    QString name;
    bool passed = false;
};

// The number of pieces between white space, empty ones dropped.
qsizetype words(const QString& text);
// The four criteria, in their order.
QList<Criterion> judge(const QString& briefing);
// "ok   <name>" or "FAIL <name>".
QString line(const Criterion& c);

int run(const QString& out, const Deps& deps);

} // namespace BriefCheck
