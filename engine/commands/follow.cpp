// follow <run id> <text> [--image <png>] [--model <m>] [--context <md>]
// A follow-up is a new run of the same agent that resumes the followed run's session.
#include "commands.h"

#include <QDir>
#include <QFileInfo>

namespace engine {

int followCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(
        QStringLiteral("follow"), args, 2, {QStringLiteral("<run id>"), QStringLiteral("<text>")},
        {QStringLiteral("--image"), QStringLiteral("--model"), QStringLiteral("--context")}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& id = cl->operands.at(0);
    const QString& text = cl->operands.at(1);
    // The id names a folder: nothing but a run id may reach the path.
    if (!validRunId(id))
        return refuse({1, "no run " + id});

    const DataHome home = DataHome::fromEnvironment();
    const auto followed = RunFolder::find(home, id);
    if (!followed)
        return refuse({1, "no run " + id});
    if (const auto bad = checkAgentName(followed->agent()))
        return refuse(*bad);
    const auto session = followed->read(QStringLiteral("session_id"));
    if (!session || session->isEmpty())
        return refuse({1, "run " + id + " has no session"});
    if (const auto bad = checkInputFiles(*cl))
        return refuse(*bad);

    AgentInfo agent;
    if (const auto known = loadAgent(home, followed->agent()))
        agent = *known;
    else
        agent.name = followed->agent(); // a conversation outlives its agent's persona
    const RunRequest request
        = chatRequest(home, agent, text, QStringLiteral("chat"), cl->nonEmpty(QStringLiteral("--model")), *session);
    return startAnswer(home, request, *cl);
}

} // namespace engine
