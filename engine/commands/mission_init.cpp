// mission-init <folder>
// Makes a mission folder an agent, after every save of its mission.json: persona.md (which
// the app needs to list the folder at all) with the mission's title and summary and the
// standing instructions of a mission agent, and agent.json's "tools" and "mcp" lists. The
// mission file itself is the app's and is only read.
#include "commands.h"

#include "../claude_command.h"
#include "../files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {

const QString kInstructionsHeading = QStringLiteral("## How you work");

QString standingInstructions()
{
    return kInstructionsHeading
           + QStringLiteral(
               "\n\n"
               "You are one of the user's mission agents. Each pull, read what your mission names, find what is new "
               "since your last report and write a short report in Markdown: what matters most first, each point "
               "with the link it came from. Say plainly when nothing is new. Keep to your mission: read and report, "
               "and never act on the user's behalf.\n");
}

// The persona's first summary line: the brief's first line with text, else the title.
QString summaryOf(const Mission& m)
{
    for (const QString& line : m.brief.split(QLatin1Char('\n'))) {
        const QString s = line.simplified();
        if (!s.isEmpty())
            return s;
    }
    return m.title.simplified();
}

// The persona for the mission: a new one, or the existing one with its heading and summary
// line brought up to date and the standing instructions added when they are missing. Every
// other line is kept as it stands.
QString personaFor(const Mission& m, const std::optional<QString>& existing)
{
    const QString heading = "# " + m.title.simplified();
    const QString summary = "> " + summaryOf(m);
    if (!existing || existing->trimmed().isEmpty())
        return heading + "\n\n" + summary + "\n\n" + standingInstructions();

    QStringList lines = existing->split(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    qsizetype headingAt = -1;
    if (first < lines.size() && lines.at(first).startsWith(QLatin1String("# "))) {
        lines[first] = heading;
        headingAt = first;
    } else {
        lines.insert(0, heading);
        lines.insert(1, QString());
        headingAt = 0;
    }
    qsizetype summaryAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("> "))) {
            summaryAt = i;
            break;
        }
    }
    if (summaryAt >= 0) {
        lines[summaryAt] = summary;
    } else {
        lines.insert(headingAt + 1, QString());
        lines.insert(headingAt + 2, summary);
    }
    QString out = lines.join(QLatin1Char('\n'));
    if (!lines.contains(kInstructionsHeading)) {
        if (!out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        out += QLatin1Char('\n') + standingInstructions();
    }
    return out;
}

// The tools the agent gets (its switches minus the policy), as agent.json lists them: claude's
// own tool names, and the MCP servers whose tools it may use.
std::pair<QStringList, QStringList> toolLists(const DataHome& home, const QString& agent)
{
    ClaudeCommand command;
    applyTools(home, agent, command);
    QStringList tools, servers;
    for (const QString& t : std::as_const(command.allowedTools)) {
        if (t.startsWith(QLatin1String("mcp__"))) {
            const QString server = t.mid(5).section(QStringLiteral("__"), 0, 0);
            if (!server.isEmpty() && !servers.contains(server))
                servers << server;
        } else if (!tools.contains(t)) {
            tools << t;
        }
    }
    return {tools, servers};
}

} // namespace

int missionInitCommand(const QStringList& args)
{
    Failure failure;
    const auto cl
        = CommandLine::parse(QStringLiteral("mission-init"), args, 1, {QStringLiteral("<folder>")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& name = cl->operands.at(0);
    // The shelf of deleted missions is the app's, never an agent.
    if (!validAgentName(name) || name == QLatin1String("_trash"))
        return refuse({2, "not a mission folder: " + name});

    if (const auto bad = checkAgentName(name))
        return refuse(*bad);
    const DataHome home = DataHome::fromEnvironment();
    const QString dir = home.agentHome(name);
    bool unreadable = false;
    QString why;
    const auto mission = Mission::read(dir + "/mission.json", &unreadable, &why);
    if (unreadable)
        return refuse({1, name + "'s mission.json cannot be read: " + why});
    if (!mission)
        return refuse({1, name + " has no mission"});

    const QString personaPath = dir + "/persona.md";
    const auto existing = readText(personaPath);
    // A persona that is there but not UTF-8 is someone's file: leave it.
    if (existing || !QFileInfo::exists(personaPath)) {
        const QString persona = personaFor(*mission, existing);
        if (persona != existing && !writeTextAtomic(personaPath, persona))
            return refuse({1, "cannot write " + name + "/persona.md"});
    }

    // agent.json: only "tools" and "mcp" are ours; every other member stays.
    const QString settingsPath = dir + "/agent.json";
    QJsonObject settings;
    const bool settingsThere = QFileInfo::exists(settingsPath);
    const auto bytes = readBytes(settingsPath);
    if (settingsThere && !bytes)
        return 0; // there but unreadable (too large, a pipe, no access): someone's file, left alone
    if (bytes) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return 0; // not ours to repair; the persona is in place
        settings = doc.object();
    }
    const auto [tools, servers] = toolLists(home, name);
    QJsonObject updated = settings;
    updated.insert(QStringLiteral("tools"), QJsonArray::fromStringList(tools));
    updated.insert(QStringLiteral("mcp"), QJsonArray::fromStringList(servers));
    if (updated != settings || !settingsThere) {
        if (!writeAtomic(settingsPath, QJsonDocument(updated).toJson(QJsonDocument::Indented)))
            return refuse({1, "cannot write " + name + "/agent.json"});
    }
    return 0;
}

} // namespace engine
