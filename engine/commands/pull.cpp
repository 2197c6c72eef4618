// pull <agent> [--model <m>]
// A solo mission gets one run. A team gets one run per satellite at once, and the lead's
// report run once they have all ended, made by a detached coordinator.
#include "commands.h"

#include "../claude_command.h"
#include "../files.h"
#include "../prompts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace engine {

namespace {
bool pullRunning(const DataHome& home, const QString& agent)
{
    static const QStringList pullKinds{QStringLiteral("pull"), QStringLiteral("report"), QStringLiteral("check")};
    const QString runs = home.runsDir(agent);
    for (const QString& id : QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const RunFolder run(runs + "/" + id);
        if (run.status() == QLatin1String("working") && pullKinds.contains(run.read(QStringLiteral("kind")).value_or(QString()))
            && run.workerAlive())
            return true;
    }
    return false;
}

Job baseJob(const DataHome& home, const AgentInfo& agent, const std::optional<QString>& model,
            const std::optional<QString>& effort, const std::optional<QString>& style)
{
    Job job;
    job.workdir = home.agentHome(agent.name);
    job.hidden = agent.hidden;
    if (model)
        job.claude.model = claudeModel(home, *model);
    job.claude.systemPrompt = systemPrompt(agent.persona, std::nullopt, style);
    applyTools(home, agent.name, job.claude);
    job.thinkingTokens = thinkingTokens(effort, job.claude.model);
    return job;
}

// A heartbeat only checks that the agent answers: no tools, no thinking, nothing kept.
Job heartbeatJob(const DataHome& home, const AgentInfo& agent, const std::optional<QString>& model)
{
    Job job;
    job.workdir = home.agentHome(agent.name);
    job.hidden = agent.hidden;
    if (model)
        job.claude.model = claudeModel(home, *model);
    job.claude.systemPrompt = systemPrompt(agent.persona, std::nullopt, std::nullopt);
    job.claude.noTools = true;
    return job;
}
} // namespace

int pullCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("pull"), args, 1, {QStringLiteral("<agent>")},
                                       {QStringLiteral("--model")}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& name = cl->operands.at(0);
    const DataHome home = DataHome::fromEnvironment();
    if (const auto bad = checkAgentName(name))
        return refuse(*bad);
    const auto agent = loadAgent(home, name);
    if (!agent)
        return refuse({1, "no agent named " + name});
    if (agent->missionUnreadable)
        return refuse({1, name + "'s mission.json cannot be read: " + agent->missionError});
    if (!agent->mission)
        return refuse({1, name + " has no mission"});
    if (pullRunning(home, name))
        return refuse({1, name + " is already running"});

    const Mission& m = *agent->mission;
    const auto appModel = cl->nonEmpty(QStringLiteral("--model"));
    const auto style = modeStyle(home);
    const auto objective = teamObjective(home, m);
    const auto memory = readText(home.agentHome(name) + "/memory.md");
    const QString checkOrPull = m.isWatch() ? QStringLiteral("check") : QStringLiteral("pull");

    // The mission's (or satellite's) own model first, then the app's default for agents.
    const auto ownModel = m.model ? m.model : appModel;
    QString error;
    if (m.isHeartbeat()) {
        RunRequest ping;
        ping.agent = name;
        ping.kind = QStringLiteral("pull");
        ping.heartbeat = true;
        ping.input = heartbeatRequest();
        ping.job = heartbeatJob(home, *agent, ownModel);
        const auto run = startRun(home, ping, &error);
        return run ? printStarted(home, *run) : refuse({1, error});
    }

    RunRequest own;
    own.agent = name;
    own.job = baseJob(home, *agent, ownModel, m.effort, style);
    own.job.ownRun = true;
    own.job.watch = m.isWatch();
    own.job.task = m.isTask();

    if (!m.isTeam()) {
        own.kind = checkOrPull;
        own.input = pullRequest(m, objective);
        own.job.preamble = ownRunPreamble(m, memory);
        const auto run = startRun(home, own, &error);
        return run ? printStarted(home, *run) : refuse({1, error});
    }

    std::optional<RunFolder> first;
    QJsonArray members;
    for (const Satellite& s : m.satellites) {
        RunRequest r;
        r.agent = name;
        r.kind = checkOrPull;
        r.satellite = s.name;
        if (first)
            r.batch = first->id();
        else
            r.batchIsSelf = true;
        r.input = memberRequest(m, s);
        r.job = baseJob(home, *agent, s.model ? s.model : appModel, s.effort, style);
        const auto run = startRun(home, r, &error);
        if (!run)
            break;
        if (!first)
            first = run;
        members.append(run->dir());
    }
    if (!first)
        return refuse({1, error});

    own.kind = m.isWatch() ? QStringLiteral("check") : QStringLiteral("report");
    own.batch = first->id();
    own.input = leadRequest(m, objective);
    own.job.preamble = ownRunPreamble(m, memory);
    const QJsonObject plan{{"members", members}, {"lead", own.toJson()}};
    if (!writeAtomic(first->file(QStringLiteral(".lead.json")), QJsonDocument(plan).toJson(QJsonDocument::Compact), 0600)
        || !startDetached(QStringLiteral("worker-lead"), first->dir()))
        return refuse({1, QStringLiteral("cannot start the team's lead")});
    return printStarted(home, *first);
}

} // namespace engine
