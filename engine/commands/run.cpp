// run <agent> <text> [--image <png>] [--model <m>] [--context <md>] [--kind <kind>]
#include "commands.h"

#include <QRegularExpression>

namespace engine {

// Every check that can refuse the command comes before the request is built, so startAnswer is
// reached only with a well-formed kind, an agent that loaded and input files that passed.
int runCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(
        QStringLiteral("run"), args, 2, {QStringLiteral("<agent>"), QStringLiteral("<text>")},
        {QStringLiteral("--image"), QStringLiteral("--model"), QStringLiteral("--context"), QStringLiteral("--kind")},
        &failure);
    if (!cl)
        return refuse(failure);
    const QString& name = cl->operands.at(0);
    const QString& text = cl->operands.at(1);
    const QString kind = cl->nonEmpty(QStringLiteral("--kind")).value_or(QStringLiteral("chat"));
    // One lowercase letter, then up to 31 more lowercase letters, digits, underscores or hyphens:
    // "chat" and "a-2" match, "Chat" and "2a" are refused.
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9_-]{0,31}$"));
    if (!word.match(kind).hasMatch())
        return refuse({2, QStringLiteral("--kind must be one word")});

    const DataHome home = DataHome::fromEnvironment();
    if (const auto bad = checkAgentName(name))
        return refuse(*bad);
    const auto agent = loadAgent(home, name);
    if (!agent)
        return refuse({1, "no agent named " + name});
    // Checked after the agent is loaded, so when both are wrong the unknown agent is what gets
    // reported.
    if (const auto bad = checkInputFiles(*cl))
        return refuse(*bad);

    const RunRequest request
        = chatRequest(home, *agent, text, kind, cl->nonEmpty(QStringLiteral("--model")), std::nullopt);
    return startAnswer(home, request, *cl);
}

} // namespace engine
