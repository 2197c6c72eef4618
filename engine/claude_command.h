#pragma once
// How the `claude` agent is found and which command line it gets.
#include "data_home.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

// ZEPHLE_CLAUDE when it names an executable file, else the first `claude` on PATH, else
// ~/.claude/local/claude.
std::optional<QString> findClaude(const QProcessEnvironment& env);

// The model value as `claude --model` takes it: unchanged, except the picker's short name
// "fable", which claude does not know (models.json of the data home, else its fixed id).
QString claudeModel(const DataHome& home, const QString& model);

// The thinking budget an effort level stands for; none for "low", unknown levels and haiku.
std::optional<int> thinkingTokens(const std::optional<QString>& effort, const std::optional<QString>& model);

struct ClaudeCommand {
    std::optional<QString> model;
    std::optional<QString> resume;
    QString systemPrompt; // appended to claude's own
    bool noTools = false; // no built-in tools and no MCP servers at all
    QStringList allowedTools;
    QStringList disallowedTools;
    std::optional<QString> mcpConfig; // the file that names the engine's own MCP server

    // Everything after the program name. The prompt itself never goes here: it travels as a
    // stream-json message on the agent's standard input.
    QStringList arguments() const;
};

// The switched-on and switched-off tools of `agent` (toolbox.json in the data home), minus
// what the policy denies; the policy's denials are added to the disallowed list. When one of
// the engine's own tools is allowed, the MCP configuration that starts the engine's server
// for this agent is written (cache/mcp/<agent>.json) and named.
void applyTools(const DataHome& home, const QString& agent, ClaudeCommand& command);

// The engine's own tools `agent` may use now: switched on and not denied.
QStringList ownToolsOf(const DataHome& home, const QString& agent);

} // namespace engine
