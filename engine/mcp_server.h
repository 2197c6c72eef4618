#pragma once
// The engine's MCP server ("zephle mcp <agent>"), started by claude from the configuration
// the engine hands it: JSON-RPC 2.0, one message per line on standard input and output
// (initialize, tools/list, tools/call, ping). It offers the engine's own tools that are
// switched on for the agent and not denied by the organisation, read once at its start.
#include <QString>

namespace engine {

int runMcpServer(const QString& agent);

} // namespace engine
