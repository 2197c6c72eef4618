#pragma once
// The organisation policy's tool denials. The app only shows them; the engine is where they
// take effect, on every launch that runs the agent.
#include "data_home.h"

#include <QString>
#include <QStringList>

namespace engine {

struct OrgPolicy {
    QStringList deniedTools;
    QStringList deniedMCP;

    // The same files and order as the app: the system-wide file (the Corvane one when it
    // exists, else the Zephle one), then policy.json in the data home, else in ~/.zephle.
    // The first that reads as a JSON object wins.
    static OrgPolicy load(const DataHome& home);
    static OrgPolicy loadFrom(const QStringList& candidates);
    static QString systemFile(const QString& systemConfig = QStringLiteral("/etc"));

    // A tool is denied by name, or through its MCP server (mcp__<server>__<tool>).
    bool denies(const QString& tool) const;
    // What goes to `claude --disallowedTools`: the denied names and every denied server.
    QStringList disallowed() const;
};

} // namespace engine
