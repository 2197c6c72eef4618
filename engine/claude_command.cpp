#include "claude_command.h"

#include "files.h"
#include "org_policy.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace engine {

std::optional<QString> findClaude(const QProcessEnvironment& env)
{
    const QString named = env.value(QStringLiteral("ZEPHLE_CLAUDE"));
    if (!named.isEmpty() && isExecutableFile(named))
        return named;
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
    if (const auto bytes = readBytes(home.home + "/models.json")) {
        const QJsonValue v = QJsonDocument::fromJson(*bytes).object().value(model);
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return QStringLiteral("claude-fable-5-1");
}

std::optional<int> thinkingTokens(const std::optional<QString>& effort, const std::optional<QString>& model)
{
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
    QStringList a{QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("stream-json"),
                  QStringLiteral("--verbose"), QStringLiteral("--include-partial-messages"),
                  QStringLiteral("--input-format"), QStringLiteral("stream-json")};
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
    if (noTools) {
        a << QStringLiteral("--tools") << QString() << QStringLiteral("--strict-mcp-config");
    } else if (!allowedTools.isEmpty()) {
        a << QStringLiteral("--allowedTools") << allowedTools.join(QLatin1Char(','));
    }
    if (!disallowedTools.isEmpty())
        a << QStringLiteral("--disallowedTools") << disallowedTools.join(QLatin1Char(','));
    return a;
}

namespace {
// A toolbox id is either a claude tool name ("WebSearch", "mcp__x__y") or one of our own
// tools' base names ("weather"), which the agent sees as mcp__zephle__<id>.
QString toolName(const QString& id)
{
    if (id.startsWith(QLatin1String("mcp__")) || id.isEmpty() || !id.at(0).isLower())
        return id;
    return "mcp__zephle__" + id;
}
} // namespace

void applyTools(const DataHome& home, const QString& agent, ClaudeCommand& command)
{
    const OrgPolicy policy = OrgPolicy::load(home);
    QStringList on{QStringLiteral("WebSearch"), QStringLiteral("WebFetch")};
    QStringList off;
    if (const auto bytes = readBytes(home.home + "/toolbox.json")) {
        const QJsonValue entry = QJsonDocument::fromJson(*bytes).object().value(agent);
        if (entry.isObject()) {
            on.clear();
            const QJsonObject switches = entry.toObject();
            for (auto it = switches.begin(); it != switches.end(); ++it) {
                if (!it.value().isBool())
                    continue;
                (it.value().toBool() ? on : off) << toolName(it.key());
            }
        }
    }
    command.allowedTools.clear();
    for (const QString& t : on) {
        if (!policy.denies(t))
            command.allowedTools << t;
    }
    command.disallowedTools = off + policy.disallowed();
    command.disallowedTools.removeDuplicates();
}

} // namespace engine
