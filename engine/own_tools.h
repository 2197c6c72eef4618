#pragma once
// The engine's own tools, as its MCP server offers them to the agent: each tool's
// description and input schema, and the call itself. Every input is checked before it goes
// into an address; the answer is plain text for the agent.
#include "data_home.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace engine {

struct ToolAnswer {
    QString text;
    bool error = false;
};

// The MCP tool description ({"name", "description", "inputSchema"}) of own tool `id`, or an
// empty object for an id that is not one.
QJsonObject ownToolDescription(const QString& id);

// Runs own tool `id` with the agent's arguments.
ToolAnswer callOwnTool(const DataHome& home, const QString& id, const QJsonObject& arguments);

} // namespace engine
