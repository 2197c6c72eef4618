// pull <agent> [--model <m>]
// A solo mission gets one run. A team gets one run per satellite at once, and the lead's
// report run once they have all ended, made by a detached coordinator.
#include "commands.h"

#include "../claude_command.h"
#include "../files.h"
#include "../live_runs.h"
#include "../prompts.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

namespace engine {

namespace {
// Whether a pull of `agent` is under way: one of its pull, report or check runs is working
// and its carrier alive, or a team's coordinator still waits to start the lead. Looks only
// at the runs in flight; entries of runs that have ended are dropped on the way.
bool pullRunning(const DataHome& home, const QString& agent)
{
    static const QStringList pullKinds{QStringLiteral("pull"), QStringLiteral("report"), QStringLiteral("check")};
    const LiveRuns live(home, agent);
    for (const RunFolder& first : live.pendingLeads()) {
        if (first.carrierAlive(LiveRuns::leadCarrier()))
            return true;
    }
    for (const RunFolder& run : live.workingRuns()) {
        if (pullKinds.contains(run.read(QStringLiteral("kind")).value_or(QString())) && run.carrierAlive())
            return true;
    }
    for (const QString& e : live.entries()) {
        const QString id = e.endsWith(QLatin1String(".lead")) ? e.chopped(5) : e;
        const RunFolder run(home.runsDir(agent) + "/" + id);
        if (!QFileInfo(run.dir()).isDir() || (id == e && run.status() != QLatin1String("working")))
            live.remove(e);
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
    // The check and the claim are one step: a second pull of this mission (a schedule tick
    // and a Telegram /pull at once) waits here until the first has made its runs, then sees
    // them.
    QLockFile claim(home.agentHome(name) + "/.pull.lock");
    claim.setStaleLockTime(0); // stale only when its holder is gone
    if (!lockWithin(claim, 15000) || pullRunning(home, name))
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
    // The batch counts as running until its lead has a run of its own: the coordinator drops
    // this entry then, or when it gives up.
    const LiveRuns live(home, name);
    const QString pending = LiveRuns::leadEntry(first->id());
    std::optional<qint64> coordinator;
    if (writeAtomic(first->file(QStringLiteral(".lead.json")), QJsonDocument(plan).toJson(QJsonDocument::Compact), 0600)
        && live.add(pending))
        coordinator = startDetached(QStringLiteral("worker-lead"), first->dir());
    if (!coordinator) {
        live.remove(pending);
        return refuse({1, QStringLiteral("cannot start the team's lead")});
    }
    first->setCarrier(*coordinator, LiveRuns::leadCarrier());
    return printStarted(home, *first);
}

} // namespace engine
