/*
 * Turns one agent snapshot and an optional team member name into the inspector's texts, and writes
 * the picks back. The file-local helpers unwrap the mission's optional parts, and a set `member`
 * takes precedence over what the agent itself is. Most texts come from the snapshot, the tools
 * from agent.json and the history from the runs passed in. Only `save` goes back to the store,
 * since the snapshot may be stale by then.
 */
#include "base/fleet/agent_inspector_model.h"

#include "base/agents/agent_store.h"
#include "base/fleet/fleet_model.h"
#include "base/foundation/relative_date.h"
#include "base/foundation/strict_json.h"
#include "base/look/fuel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool inspectorHasTeam(const Agent& a)
{
    return a.mission && a.mission->satellites && !a.mission->satellites->isEmpty();
}

// A mission without a kind counts as "orbit"; no mission gives an empty text, which matches none
// of the kinds tested in `role`.
QString inspectorKind(const Agent& a)
{
    return a.mission ? a.mission->kind.value_or(QStringLiteral("orbit")) : QString();
}

// The pointer leads into the satellite list of `a`, so it holds only while that agent lives
// unchanged. Null when no member is set or the name is not on the team.
const Mission::Satellite* inspectorMember(const Agent& a, const std::optional<QString>& member)
{
    if (!member || !a.mission || !a.mission->satellites)
        return nullptr;
    for (const Mission::Satellite& s : *a.mission->satellites)
        if (s.name == *member)
            return &s;
    return nullptr;
}

// A list of texts, or nothing for any other value.
QStringList inspectorTexts(const QJsonValue& v)
{
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        // One item that is not a text discards the whole list, including the items already
        // gathered.
        if (!item.isString())
            return {};
        out.append(item.toString());
    }
    return out;
}

} // namespace

AgentInspectorModel::Tile AgentInspectorModel::tile() const
{
    // Tested first because a team agent is shown with its lead's mission, whose team would
    // otherwise give the lead tile.
    if (member)
        return Tile::member;
    return inspectorHasTeam(agent) ? Tile::lead : Tile::agent;
}

QString AgentInspectorModel::symbol() const
{
    return tile() == Tile::lead ? QStringLiteral("person.2.fill") : QStringLiteral("person.fill");
}

QString AgentInspectorModel::title() const { return member ? *member : FleetModel::leadName(agent.mission); }

QString AgentInspectorModel::displayName(const QString& persona) const
{
    if (agent.mission)
        return agent.mission->title;
    return agent.name == u"chat" ? persona : AgentStore::capitalized(agent.name);
}

// The first match wins, so a lead with both a role and a team reads as an officer.
QString AgentInspectorModel::role() const
{
    if (member)
        return QStringLiteral("Team agent \u00B7 pulls its own sources; the lead writes the report");
    const Mission* m = agent.mission ? &*agent.mission : nullptr;
    if (m && m->role && !m->role->isEmpty())
        return QStringLiteral("Officer \u00B7 ") + *m->role + QStringLiteral(", reports to you");
    if (inspectorHasTeam(agent))
        return QStringLiteral("Lead \u00B7 writes one report from the team's pulls");
    if (inspectorKind(agent) == u"heartbeat")
        return QStringLiteral("Heartbeat \u00B7 one tiny ping to check Claude answers");
    if (inspectorKind(agent) == u"watch")
        return QStringLiteral("Watcher \u00B7 checks until the condition is met");
    return QStringLiteral("Agent \u00B7 pulls and reports");
}

QString AgentInspectorModel::reads() const
{
    if (const Mission::Satellite* s = inspectorMember(agent, member))
        return FleetModel::sourcesLabel(s->sources);
    if (inspectorHasTeam(agent)) {
        QStringList names;
        for (const Mission::Satellite& s : *agent.mission->satellites)
            names.append(s.name);
        return names.join(QStringLiteral(", ")) + QStringLiteral(" (its team)");
    }
    return FleetModel::sourcesLabel(agent.mission ? agent.mission->sources : Mission::Sources{});
}

// Tools ["Read"] and mcp ["mail"] with the app name "App" give "Read, mail (App)". No bytes, JSON
// that is not an object and empty lists all end as "none".
QString AgentInspectorModel::tools(const std::optional<QByteArray>& json, const QString& appName)
{
    QStringList all;
    if (json) {
        const QJsonDocument doc = QJsonDocument::fromJson(*json);
        if (doc.isObject()) {
            all = inspectorTexts(doc.object().value(QStringLiteral("tools")));
            for (const QString& server : inspectorTexts(doc.object().value(QStringLiteral("mcp"))))
                all.append(server + QStringLiteral(" (") + appName + u')');
        }
    }
    return all.isEmpty() ? QStringLiteral("none") : all.join(QStringLiteral(", "));
}

QString AgentInspectorModel::tools(const QString& appName) const
{
    return tools(Run::readBytes(agent.dir + QStringLiteral("/agent.json")), appName);
}

QList<Run> AgentInspectorModel::runs(const QList<Run>& pulls) const
{
    QList<Run> out;
    for (const Run& r : pulls) {
        const std::optional<QString> by = r.satellite();
        // A run without a satellite equals no member name, so the lead's pulls stay out of a team
        // agent's list.
        if (member ? by == *member : !by.has_value())
            out.append(r);
    }
    return out;
}

QString AgentInspectorModel::history(const QList<Run>& runs, const QDateTime& now, bool inTokens)
{
    // The first run is taken as the latest, so the list must come newest first.
    const std::optional<QDateTime> last = runs.isEmpty() ? std::nullopt : runs.first().date();
    double cost = 0;
    qint64 tokens = 0;
    for (const Run& r : runs) {
        // A run without meta, or without a figure in it, still counts as a run but adds no fuel.
        // Costs of 0.40 and 0.02 show as "$0.42 at API prices".
        if (const auto meta = r.meta()) {
            cost += Run::costIn(*meta).value_or(0);
            tokens += Run::tokensIn(*meta).value_or(0);
        }
    }
    const QString fuel
        = inTokens ? Fuel::count(tokens) + QStringLiteral(" tokens") : QString::asprintf("$%.2f at API prices", cost);
    return QString::number(runs.size()) + QStringLiteral(" runs \u00B7 last ")
           + (last ? foundation::relativeDate(*last, now) : QStringLiteral("never")) + QStringLiteral(" \u00B7 fuel ")
           + fuel;
}

bool AgentInspectorModel::save(AgentStore& store, const Picks& picks) const
{
    bool wrote = false;
    // Runs once per pick with the store's getter and setter. The second run refreshes again, so
    // the effort is set on a mission that already has the new model.
    const auto write = [&](const std::optional<QString>& pick, auto stored, auto set) {
        if (!pick)
            return;
        // The mission as it is now: what was changed elsewhere while the inspector was open
        // stays, and a file that no longer decodes leaves the agent without a mission.
        store.refresh();
        const std::optional<Agent> now = store.agentNamed(agent.name);
        if (!now || !now->mission)
            return;
        // Nothing stored compares as an empty pick, so choosing the default where none is set
        // writes nothing.
        if ((store.*stored)(*now, member).value_or(QString()) == *pick)
            return;
        (store.*set)(*now, member, *pick);
        wrote = true;
    };
    write(picks.model, &AgentStore::model, &AgentStore::setModel);
    write(picks.effort, &AgentStore::effort, &AgentStore::setEffort);
    return wrote;
}
