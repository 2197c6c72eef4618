// draft-mission <goal> [--model <m>]
// Asks the agent to turn a one-line goal into a mission draft and prints the draft object:
// {"title", "brief", "kind", "until", "schedule", "agents": [{"name", "reddit", "hn", "web"}]}.
// On any failure nothing is printed on standard output.
#include "commands.h"

#include "../agent_process.h"
#include "../agent_stream.h"
#include "../claude_command.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <cstdio>

namespace engine {

namespace {

// The app waits five minutes for a draft; the agent gets a little less so a slow one still
// ends in an answer (nothing printed) rather than in the app stopping us.
constexpr int kAgentLimitMs = 270'000;

const QString kInstructions
    = QStringLiteral(R"(You turn a one-line goal into a mission draft for a personal research agent.
Answer with exactly one JSON object and nothing else: no prose, no code fence.
Keys:
- "title": a short title for the mission (a few words).
- "brief": two or three sentences telling the agent what to look for and what to report.
- "kind": "watch" when the goal is a condition to wait for (a price drop, a release), "task" when it is one job done once, else "orbit" (a routine that keeps reporting).
- "until": for a watch, the condition that ends it, in plain words; else "".
- "schedule": one of "off", "15m", "30m", "1h", "4h", "daily08", "daily18".
- "agents": a list of sources. One entry means the mission's own sources; two or more make a team, one agent per angle. Each entry: {"name": short name, "reddit": [subreddit names without "r/"], "hn": a Hacker News search query or "", "web": [sites or search phrases]}.
Where a detail only the user knows is missing (their city, their budget), write a run of four underscores "____" in its place.)");

QString str(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QJsonArray strings(const QJsonValue& v)
{
    QJsonArray out;
    if (v.isString()) {
        if (!v.toString().trimmed().isEmpty())
            out.append(v.toString().trimmed());
        return out;
    }
    for (const QJsonValue& e : v.toArray()) {
        if (e.isString() && !e.toString().trimmed().isEmpty())
            out.append(e.toString().trimmed());
    }
    return out;
}

// The agent's answer as a JSON object: the whole text, else what lies between its first "{"
// and its last "}" (a code fence or a sentence around it).
std::optional<QJsonObject> objectIn(const QString& answer)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(answer.trimmed().toUtf8(), &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype close = answer.lastIndexOf(u'}');
    if (open < 0 || close <= open)
        return std::nullopt;
    doc = QJsonDocument::fromJson(answer.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Only the draft's own keys, each of its own type; none without a title.
std::optional<QJsonObject> normalized(const QJsonObject& o)
{
    static const QStringList kinds{QStringLiteral("orbit"), QStringLiteral("watch"), QStringLiteral("task")};
    static const QStringList schedules{QStringLiteral("off"),    QStringLiteral("15m"), QStringLiteral("30m"),
                                       QStringLiteral("1h"),     QStringLiteral("4h"),  QStringLiteral("daily08"),
                                       QStringLiteral("daily18")};
    const QString title = str(o, "title").simplified();
    if (title.isEmpty())
        return std::nullopt;
    const QString kind = str(o, "kind");
    const QString schedule = str(o, "schedule");
    QJsonArray agents;
    QSet<QString> taken;
    for (const QJsonValue& v : o.value(QLatin1String("agents")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject a = v.toObject();
        // Names become meeting keys ("lead/agent", joined by ","), so neither may appear in one;
        // and a team's agents are told apart by name.
        QString name = str(a, "name");
        name.replace(u',', u' ').replace(u'/', u' ');
        name = name.simplified();
        if (!name.isEmpty()) {
            const QString base = name;
            for (int n = 2; taken.contains(name.toLower()); ++n)
                name = base + u' ' + QString::number(n);
            taken.insert(name.toLower());
        }
        agents.append(QJsonObject{{QStringLiteral("name"), name},
                                  {QStringLiteral("reddit"), strings(a.value(QLatin1String("reddit")))},
                                  {QStringLiteral("hn"), str(a, "hn").trimmed()},
                                  {QStringLiteral("web"), strings(a.value(QLatin1String("web")))}});
    }
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("brief"), str(o, "brief").trimmed()},
        {QStringLiteral("kind"), kinds.contains(kind) ? kind : QStringLiteral("orbit")},
        {QStringLiteral("until"), str(o, "until").trimmed()},
        {QStringLiteral("schedule"), schedules.contains(schedule) ? schedule : QStringLiteral("daily08")},
        {QStringLiteral("agents"), agents}};
}

QByteArray message(const QString& goal)
{
    const QString text
        = QStringLiteral("Draft a mission for this goal:\n\n<goal>\n") + goal + QStringLiteral("\n</goal>");
    const QJsonArray content{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}};
    const QJsonObject line{{QStringLiteral("type"), QStringLiteral("user")},
                           {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                   {QStringLiteral("content"), content}}}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Runs the agent once, with no tools, and gives its answer; none when it failed.
std::optional<QString> askAgent(const QString& claude, const ClaudeCommand& command, const QString& workdir,
                                const QString& goal, QString* why)
{
    QProcess p;
    p.setProgram(claude);
    p.setArguments(command.arguments());
    p.setWorkingDirectory(workdir);
    // Its standard error may carry anything; none of it goes on ours.
    p.setStandardErrorFile(QProcess::nullDevice());
    bindToEngine(p);
    p.start();
    if (!p.waitForStarted(10000)) {
        *why = QStringLiteral("claude could not be started");
        return std::nullopt;
    }
    p.write(message(goal));
    p.closeWriteChannel();

    AgentStream stream;
    QElapsedTimer clock;
    clock.start();
    auto take = [&stream](QByteArray line) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            stream.feed(line);
    };
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForReadyRead(100))
            p.waitForFinished(100);
        while (p.canReadLine())
            take(p.readLine());
        if (clock.elapsed() > kAgentLimitMs) {
            killAgent(p);
            *why = QStringLiteral("claude did not answer in time");
            return std::nullopt;
        }
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        take(line);
    if (!stream.result || stream.result->value(QLatin1String("is_error")).toBool()) {
        *why = QStringLiteral("claude did not draft the mission");
        return std::nullopt;
    }
    return stream.result->value(QLatin1String("result")).toString();
}

} // namespace

int draftMissionCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("draft-mission"), args, 1, {QStringLiteral("<goal>")},
                                       {QStringLiteral("--model")}, &failure);
    if (!cl)
        return refuse(failure);
    const QString goal = cl->operands.at(0).trimmed();
    if (goal.isEmpty())
        return refuse({1, QStringLiteral("no goal given")});

    const DataHome home = DataHome::fromEnvironment();
    const auto claude = findClaude(QProcessEnvironment::systemEnvironment());
    if (!claude)
        return refuse({1, QStringLiteral("claude not found")});

    ClaudeCommand command;
    if (const auto model = cl->nonEmpty(QStringLiteral("--model")))
        command.model = claudeModel(home, *model);
    command.systemPrompt = kInstructions;
    // The goal is the user's own text, but a draft needs nothing but words.
    command.noTools = true;
    const QString workdir = home.agentHome(QStringLiteral("chat"));
    QDir().mkpath(workdir);

    QString why;
    const auto answer = askAgent(*claude, command, workdir, goal, &why);
    if (!answer)
        return refuse({1, why});
    const auto object = objectIn(*answer);
    const auto draft = object ? normalized(*object) : std::nullopt;
    if (!draft)
        return refuse({1, QStringLiteral("the agent's answer is not a mission draft")});
    const QByteArray out = QJsonDocument(*draft).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine
