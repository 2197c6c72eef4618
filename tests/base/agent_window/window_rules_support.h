#pragma once
// Small builders for the agents window's rule tests: runs named by their start time and
// conversations of such runs.
#include "base/agents/conversation.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace windowtest {

inline QDateTime at(const QString& stamp) { return QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss")); }

inline Run turn(const QString& id, const QString& status = QStringLiteral("done"), std::optional<QString> kind = {},
                bool seen = true)
{
    Run r;
    r.id = id;
    r.dir = QStringLiteral("/nowhere/runs/") + id;
    r.status = status;
    r.kind = std::move(kind);
    r.seen = seen;
    return r;
}

inline Conversation chat(const QString& id, QList<Run> turns) { return Conversation{id, std::move(turns)}; }

} // namespace windowtest
