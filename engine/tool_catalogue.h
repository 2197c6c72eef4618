#pragma once
// The tools the engine gates per agent: claude's own web tools and the engine's own tools,
// which the agent reaches through the engine's MCP server as mcp__zephle__<id>.
#include <QList>
#include <QString>

namespace engine {

struct ToolInfo {
    QString id;   // what a switch command names
    QString name; // the tool as claude knows it
    QString title;
    QString touches;  // what it reads or changes, in words
    bool own = false; // served by the engine's MCP server

    // In the catalogue's order; a tool missing from an agent's switches is on until the agent
    // has switches of its own.
    static const QList<ToolInfo>& all();
    static const ToolInfo* byId(const QString& id);
};

// The name of the engine's own MCP server, as claude and the organisation policy know it.
inline const QString kOwnServer = QStringLiteral("zephle");

// Agents whose inputs carry outside text (screen labels, transcripts) and who run with no
// tools at all.
bool toollessAgent(const QString& agent);

} // namespace engine
