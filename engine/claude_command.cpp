/*
 * Finds the agent's executable and turns an agent's settings into its argument list. applyTools
 * fills the tool fields of a ClaudeCommand from the switches in toolbox.json and the policy, and
 * arguments() then renders whatever the fields hold, so applyTools has to come first. ownToolsOf
 * answers from the same switches and policy, but returns catalogue ids instead of the names claude
 * sees.
 */
#include "claude_command.h"

#include "files.h"
#include "org_policy.h"
#include "tool_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace engine {

std::optional<QString> findClaude(const QProcessEnvironment& env)
{
    // A value that is not an executable file is no error: the search goes on to PATH.
    const QString named = env.value(QStringLiteral("ZEPHLE_CLAUDE"));
    if (!named.isEmpty() && isExecutableFile(named))
        return named;
    // The PATH searched is the one in `env`. When that leaves no entries, findExecutable falls
    // back on this process's own PATH.
    const QStringList path = env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString found = QStandardPaths::findExecutable(QStringLiteral("claude"), path);
    if (!found.isEmpty())
        return found;
    const QString local = env.value(QStringLiteral("HOME")) + "/.claude/local/claude";
    if (isExecutableFile(local))
        return local;
    return std::nullopt;
}

QString claudeModel(const DataHome& home, const QString& model)
{
    if (model != QLatin1String("fable"))
        return model;
    // A missing file, malformed JSON, and an absent, non-string or empty entry all end at the
    // fixed id below.
    if (const auto bytes = readBytes(home.home + "/models.json")) {
        const QJsonValue v = QJsonDocument::fromJson(*bytes).object().value(model);
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return QStringLiteral("claude-fable-5-1");
}

std::optional<int> thinkingTokens(const std::optional<QString>& effort, const std::optional<QString>& model)
{
    // With no model given, the effort alone decides. The match is on any part of the name, so a
    // full model id with "haiku" inside it counts too.
    if (!effort || (model && model->contains(QLatin1String("haiku"))))
        return std::nullopt;
    if (*effort == QLatin1String("medium"))
        return 4000;
    if (*effort == QLatin1String("high"))
        return 10000;
    if (*effort == QLatin1String("xhigh"))
        return 20000;
    if (*effort == QLatin1String("max"))
        return 31999;
    return std::nullopt;
}

QStringList ClaudeCommand::arguments() const
{
    QStringList a{QStringLiteral("-p"),
                  QStringLiteral("--output-format"),
                  QStringLiteral("stream-json"),
                  QStringLiteral("--verbose"),
                  QStringLiteral("--include-partial-messages"),
                  QStringLiteral("--input-format"),
                  QStringLiteral("stream-json")};
    if (model)
        a << QStringLiteral("--model") << *model;
    if (resume)
        a << QStringLiteral("--resume") << *resume;
    if (!systemPrompt.isEmpty()) {
        // A value that begins with "-" would be read as an option by claude's parser.
        QString prompt = systemPrompt;
        if (prompt.startsWith(QLatin1Char('-')))
            prompt.prepend(QLatin1Char('\n'));
        a << QStringLiteral("--append-system-prompt") << prompt;
    }
    // noTools wins over allowedTools and mcpConfig, which are left out even when set. The strict
    // switch limits claude to servers named by --mcp-config, and since none is named here, the
    // user's own servers stay out as well.
    if (noTools) {
        a << QStringLiteral("--tools") << QString() << QStringLiteral("--strict-mcp-config");
    } else if (!allowedTools.isEmpty()) {
        a << QStringLiteral("--allowedTools") << allowedTools.join(QLatin1Char(','));
    }
    if (!disallowedTools.isEmpty())
        a << QStringLiteral("--disallowedTools") << disallowedTools.join(QLatin1Char(','));
    if (mcpConfig && !noTools)
        a << QStringLiteral("--mcp-config") << *mcpConfig;
    return a;
}

namespace {
// A toolbox id is either a claude tool name ("WebSearch", "mcp__x__y") or one of our own
// tools' base names ("weather"), which the agent sees as mcp__zephle__<id>.
QString toolName(const QString& id)
{
    // The case of the first letter decides: "weather" becomes "mcp__zephle__weather", "WebSearch"
    // stays as it is. The empty test must stand before at(0).
    if (id.startsWith(QLatin1String("mcp__")) || id.isEmpty() || !id.at(0).isLower())
        return id;
    return "mcp__zephle__" + id;
}
} // namespace

namespace {
// The switches of `agent` as tool names: on and off. With no switches of its own, every tool
// of the catalogue is on.
std::pair<QStringList, QStringList> switches(const DataHome& home, const QString& agent)
{
    QStringList on, off;
    for (const ToolInfo& t : ToolInfo::all())
        on << t.name;
    if (const auto bytes = readBytes(home.home + "/toolbox.json")) {
        const QJsonValue entry = QJsonDocument::fromJson(*bytes).object().value(agent);
        if (entry.isObject()) {
            // An agent's own entry replaces the defaults as a whole, so a tool it does not mention
            // ends up in neither list. For example {"weather": true, "Bash": false, "x": 1} gives
            // on = mcp__zephle__weather and off = Bash; the non-boolean is skipped.
            on.clear();
            const QJsonObject set = entry.toObject();
            for (auto it = set.begin(); it != set.end(); ++it) {
                if (!it.value().isBool())
                    continue;
                (it.value().toBool() ? on : off) << toolName(it.key());
            }
        }
    }
    return {on, off};
}

// Starts "<this program> mcp <agent>" for the agent: claude reads the file at its start.
std::optional<QString> writeMcpConfig(const DataHome& home, const QString& agent)
{
    const QString dir = home.home + "/cache/mcp";
    const QString path = dir + "/" + agent + ".json";
    const QJsonObject server{{"type", "stdio"},
                             {"command", QCoreApplication::applicationFilePath()},
                             {"args", QJsonArray{QStringLiteral("mcp"), agent}}};
    const QJsonObject config{{"mcpServers", QJsonObject{{kOwnServer, server}}}};
    const QByteArray bytes = QJsonDocument(config).toJson(QJsonDocument::Indented);
    // QJsonObject keeps its keys sorted, so equal settings give equal bytes and the file is left
    // alone. A program started from another path changes "command" and so causes a rewrite.
    if (readBytes(path) == bytes)
        return path;
    if (!QDir().mkpath(dir) || !writeAtomic(path, bytes, 0600))
        return std::nullopt;
    return path;
}
} // namespace

QStringList ownToolsOf(const DataHome& home, const QString& agent)
{
    if (toollessAgent(agent))
        return {};
    const OrgPolicy policy = OrgPolicy::load(home);
    const QStringList on = switches(home, agent).first;
    QStringList out;
    // Walking the catalogue, not the switches, gives the result in catalogue order and drops
    // switched-on names the catalogue does not have.
    for (const ToolInfo& t : ToolInfo::all()) {
        if (t.own && on.contains(t.name) && !policy.denies(t.name))
            out << t.id;
    }
    return out;
}

void applyTools(const DataHome& home, const QString& agent, ClaudeCommand& command)
{
    const OrgPolicy policy = OrgPolicy::load(home);
    const auto [on, off] = switches(home, agent);
    command.allowedTools.clear();
    bool own = false;
    for (const QString& t : on) {
        // The denial is tested before `own` is set, so a denied tool of the engine does not by
        // itself cause its server to be configured.
        if (policy.denies(t))
            continue;
        command.allowedTools << t;
        own = own || t.startsWith("mcp__" + kOwnServer + "__");
    }
    command.disallowedTools = off + policy.disallowed();
    // A tool can be both switched off by the user and denied by the policy.
    command.disallowedTools.removeDuplicates();
    // Assigned in either case, so a configuration left from an earlier call is cleared when no own
    // tool is allowed.
    command.mcpConfig = own ? writeMcpConfig(home, agent) : std::nullopt;
}

} // namespace engine
