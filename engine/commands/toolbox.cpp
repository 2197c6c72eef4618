// toolbox                                 the agents' tool switches, as one JSON object
// toolbox set <agent> <tool id> on|off     switches one tool of one agent
//
// The switches live in toolbox.json of the data home, {agent: {tool id: bool}}, which every
// launch that runs an agent reads. The organisation policy's denials win over any switch: a
// denied tool lists as the organisation's and off, and cannot be switched on.
#include "commands.h"

#include "../files.h"
#include "../org_policy.h"
#include "../tool_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cstdio>

namespace engine {

namespace {

QString toolboxFile(const DataHome& home) { return home.home + "/toolbox.json"; }

QJsonObject readSwitches(const DataHome& home)
{
    const auto bytes = readBytes(toolboxFile(home));
    if (!bytes)
        return {};
    return QJsonDocument::fromJson(*bytes).object();
}

// The switch as the launches read it (see claude_command.cpp's applyTools).
bool switchedOn(const QJsonObject& switches, const QString& agent, const ToolInfo& tool)
{
    const QJsonValue entry = switches.value(agent);
    if (!entry.isObject())
        return true;
    return entry.toObject().value(tool.id).toBool(false);
}

QString titleOf(const AgentInfo& agent)
{
    if (agent.mission && !agent.mission->title.isEmpty())
        return agent.mission->title;
    QString t = agent.name;
    if (!t.isEmpty())
        t[0] = t.at(0).toUpper();
    return t;
}

// Every agent: the data home's folders and the built-in ones, the shelf left out.
QStringList agentNames(const DataHome& home)
{
    QStringList names;
    for (const QString& dir : {home.agentsDir(), home.engineRoot + "/agents"}) {
        for (const QString& n : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!n.startsWith(QLatin1Char('_')) && validAgentName(n) && !names.contains(n))
                names << n;
        }
    }
    names.sort();
    return names;
}

int list()
{
    const DataHome home = DataHome::fromEnvironment();
    const OrgPolicy policy = OrgPolicy::load(home);
    const QJsonObject switches = readSwitches(home);
    QJsonArray agents;
    for (const QString& name : agentNames(home)) {
        if (toollessAgent(name))
            continue;
        const auto agent = loadAgent(home, name);
        if (!agent)
            continue;
        QJsonArray tools;
        for (const ToolInfo& t : ToolInfo::all()) {
            const bool orgOff = policy.denies(t.name);
            tools.append(QJsonObject{{"id", t.id},
                                     {"title", t.title},
                                     {"touches", t.touches},
                                     {"on", !orgOff && switchedOn(switches, name, t)},
                                     {"orgOff", orgOff}});
        }
        agents.append(QJsonObject{{"name", name},
                                  {"title", titleOf(*agent)},
                                  {"mission", agent->mission.has_value() || agent->missionUnreadable},
                                  {"tools", tools}});
    }
    const QByteArray out = QJsonDocument(QJsonObject{{"agents", agents}}).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// agent.json of a data-home agent names its tools for the inspector; other members stay.
void mirror(const DataHome& home, const QString& agent, const QJsonObject& entry, const OrgPolicy& policy)
{
    const QString dir = home.agentHome(agent);
    if (!QFileInfo(dir + "/persona.md").isFile())
        return;
    const QString path = dir + "/agent.json";
    QJsonObject settings;
    if (const auto bytes = readBytes(path)) {
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
        if (!doc.isObject())
            return; // not ours to repair
        settings = doc.object();
    }
    QJsonArray tools;
    QJsonArray servers;
    for (const ToolInfo& t : ToolInfo::all()) {
        if (!entry.value(t.id).toBool(false) || policy.denies(t.name))
            continue;
        if (!t.own)
            tools.append(t.name);
        else if (servers.isEmpty())
            servers.append(kOwnServer);
    }
    settings.insert("tools", tools);
    settings.insert("mcp", servers);
    writeAtomic(path, QJsonDocument(settings).toJson(QJsonDocument::Indented));
}

int set(const QStringList& args)
{
    if (args.size() != 4 || (args.at(3) != QLatin1String("on") && args.at(3) != QLatin1String("off")))
        return refuse({2, QStringLiteral("toolbox set needs <agent> <tool id> on|off")});
    const QString& name = args.at(1);
    const QString& id = args.at(2);
    const bool on = args.at(3) == QLatin1String("on");

    const DataHome home = DataHome::fromEnvironment();
    if (!loadAgent(home, name))
        return refuse({1, "no agent named " + name});
    if (toollessAgent(name))
        return refuse({1, name + " has no tools"});
    const ToolInfo* tool = ToolInfo::byId(id);
    if (!tool)
        return refuse({1, "no tool " + id});
    const OrgPolicy policy = OrgPolicy::load(home);
    if (on && policy.denies(tool->name))
        return refuse({1, id + " is turned off by your organization"});

    // Two switches in quick succession run as two processes; neither may lose the other's.
    QDir().mkpath(home.home);
    QLockFile lock(home.home + "/.toolbox.lock");
    lock.setStaleLockTime(10'000);
    if (!lockWithin(lock, 5000))
        return refuse({1, lock.error() == QLockFile::LockFailedError
                              ? QStringLiteral("the tool switches are busy")
                              : QStringLiteral("cannot make the tool switches' lock")});

    QJsonObject switches = readSwitches(home);
    // The whole entry is written, so a tool that was on by default stays on.
    QJsonObject entry;
    for (const ToolInfo& t : ToolInfo::all())
        entry.insert(t.id, switchedOn(switches, name, t));
    entry.insert(tool->id, on);
    switches.insert(name, entry);
    if (!writeAtomic(toolboxFile(home), QJsonDocument(switches).toJson(QJsonDocument::Indented)))
        return refuse({1, QStringLiteral("cannot write toolbox.json")});
    mirror(home, name, entry, policy);
    return 0;
}

} // namespace

int toolboxCommand(const QStringList& args)
{
    if (args.isEmpty())
        return list();
    if (args.at(0) == QLatin1String("set"))
        return set(args);
    return refuse({2, "unknown toolbox command " + args.at(0)});
}

} // namespace engine
