// live chat --context <file> --kind <voice|phone|telegram> [--model <m>] [--effort <e>] [--resume <session>]
// A conversation with the agent "chat" that stays open across turns: the context file holds
// the channel's instructions (read once; the app deletes it when we end), each input line is
// a turn and becomes a run folder whose kind and mode are the channel.
#include "commands.h"

#include "../claude_command.h"
#include "../files.h"
#include "../live_chat.h"
#include "../live_runs.h"

#include <unistd.h>

namespace engine {

int liveCommand(const QStringList& args)
{
    Failure failure;
    const auto cl
        = CommandLine::parse(QStringLiteral("live"), args, 1, {QStringLiteral("chat")},
                             {QStringLiteral("--context"), QStringLiteral("--kind"), QStringLiteral("--model"),
                              QStringLiteral("--effort"), QStringLiteral("--resume")},
                             &failure);
    if (!cl)
        return refuse(failure);
    if (cl->operands.at(0) != QLatin1String("chat"))
        return refuse({2, QStringLiteral("live takes chat")});
    const QString kind = cl->option(QStringLiteral("--kind")).value_or(QString());
    if (kind != QLatin1String("voice") && kind != QLatin1String("phone") && kind != QLatin1String("telegram"))
        return refuse({2, QStringLiteral("live chat needs --kind voice, phone or telegram")});
    // A context the app could not write leaves the conversation without its instructions,
    // not without the conversation.
    std::optional<QString> context;
    if (const auto path = cl->nonEmpty(QStringLiteral("--context")))
        context = readText(*path);

    const DataHome home = DataHome::fromEnvironment();
    const auto agent = loadAgent(home, QStringLiteral("chat"));
    if (!agent)
        return refuse({1, QStringLiteral("no agent named chat")});
    const std::optional<QString> model = cl->nonEmpty(QStringLiteral("--model"));
    const std::optional<QString> resume = cl->nonEmpty(QStringLiteral("--resume"));
    RunRequest request = chatRequest(home, *agent, QString(), kind, model, resume);
    Job& job = request.job;
    // The channel's instructions come after the assistant's own.
    if (context && !context->trimmed().isEmpty())
        job.claude.systemPrompt += QStringLiteral("\n\n") + context->trimmed();
    job.thinkingTokens = thinkingTokens(cl->nonEmpty(QStringLiteral("--effort")), job.claude.model);

    // A turn of an earlier conversation whose process was killed is settled before new ones
    // come.
    LiveRuns(home, QStringLiteral("chat")).workingRuns();
    // The process carries its turns and leads a group of its own, so `stop` ends it alone; its
    // agent ends with it.
    ::setpgid(0, 0);
    LiveChat chat(home, kind, job, resume);
    return chat.exec();
}

} // namespace engine
