/*
 * Carries the steps subcommands have in common, from loading an agent to reporting the run it
 * started. For an answer, loadAgent gathers the agent's files, chatRequest turns them into a run
 * request, and startAnswer launches it and ends in printStarted. Failures end in refuse, whose
 * return value is the exit status. checkAgentName and checkInputFiles must be called beforehand,
 * since startAnswer repeats neither check.
 */
#include "commands.h"

#include "../claude_command.h"
#include "../files.h"
#include "../prompts.h"
#include "../tool_catalogue.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace engine {

int refuse(const Failure& failure)
{
    // One line, whatever the reason holds: the app logs the start of it. A write that found no
    // room is most likely why: said first, with where.
    QString line = failure.reason.simplified();
    // The full-disk text goes in front so that the cut below drops the end of the original reason,
    // not the cause.
    if (const std::optional<QString> full = fullDiskSaid())
        line = *full + QStringLiteral(" (") + line + u')';
    // Only the reason is cut: with the 8-character prefix and the newline, the line holds at most
    // 309 characters.
    if (line.size() > 300)
        line = line.left(300);
    const QByteArray out = "zephle: " + line.toUtf8() + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
    return failure.code;
}

int printStarted(const DataHome& home, const RunFolder& run)
{
    const QByteArray line = home.relative(run.dir()).toUtf8() + " working\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return 0;
}

std::optional<Failure> checkAgentName(const QString& name)
{
    for (const QChar c : name) {
        if (c.isSpace())
            return Failure{1, "the agent folder \"" + name + "\" has a blank in its name; rename it without blanks"};
    }
    return std::nullopt;
}

std::optional<AgentInfo> loadAgent(const DataHome& home, const QString& name)
{
    if (!validAgentName(name))
        return std::nullopt;
    const auto dir = home.agentDir(name);
    if (!dir)
        return std::nullopt;
    AgentInfo a;
    a.name = name;
    a.dir = *dir;
    // A folder without persona.md still loads, with an empty persona; only a refused name or an
    // unknown folder gives no agent.
    a.persona = readText(*dir + "/persona.md").value_or(QString());
    // JSON that does not parse gives an empty object, so the agent stays visible; so does "hidden"
    // as a string, since only a real true counts.
    if (const auto bytes = readBytes(*dir + "/agent.json"))
        a.hidden = QJsonDocument::fromJson(*bytes).object().value(QLatin1String("hidden")).toBool(false);
    a.mission = Mission::read(*dir + "/mission.json", &a.missionUnreadable, &a.missionError);
    return a;
}

RunRequest chatRequest(const DataHome& home, const AgentInfo& agent, const QString& text, const QString& kind,
                       const std::optional<QString>& model, const std::optional<QString>& resume)
{
    // Their inputs carry outside text (controls' labels, third parties' messages, session
    // transcripts) and none of them needs a tool.
    const bool noTools = toollessAgent(agent.name) || kind == QLatin1String("draft");

    RunRequest r;
    r.agent = agent.name;
    r.kind = kind;
    r.input = text;
    Job& job = r.job;
    job.workdir = home.agentHome(agent.name);
    job.hidden = agent.hidden;
    // The mission's own model comes first; the app's --model is the default of agents.
    std::optional<QString> chosen = agent.mission && agent.mission->model ? agent.mission->model : model;
    if (chosen)
        job.claude.model = claudeModel(home, *chosen);
    job.claude.resume = resume;
    // Tests the agent, not noTools: a draft by an ordinary agent loses its tools but keeps the
    // style.
    const auto style = toollessAgent(agent.name) ? std::nullopt : modeStyle(home);
    job.claude.systemPrompt = systemPrompt(agent.persona, agent.mission, style);
    job.claude.noTools = noTools;
    if (!noTools)
        applyTools(home, agent.name, job.claude);
    // Needs job.claude.model, so it must stay after the model is chosen.
    if (agent.mission)
        job.thinkingTokens = thinkingTokens(agent.mission->effort, job.claude.model);
    return r;
}

std::optional<Failure> checkInputFiles(const CommandLine& cl)
{
    for (const QString& opt : {QStringLiteral("--image"), QStringLiteral("--context")}) {
        const auto path = cl.option(opt);
        if (!path)
            continue;
        const QFileInfo fi(*path);
        // An option given with an empty value is refused here, not treated as absent.
        if (path->isEmpty() || !fi.isFile() || !fi.isReadable())
            return Failure{1, "cannot read the " + opt + " file"};
    }
    return std::nullopt;
}

int startAnswer(const DataHome& home, RunRequest request, const CommandLine& cl)
{
    request.imageFile = cl.option(QStringLiteral("--image"));
    request.contextFile = cl.option(QStringLiteral("--context"));
    QString error;
    const auto run = startRun(home, request, &error);
    if (!run)
        return refuse({1, error});
    return printStarted(home, *run);
}

} // namespace engine
