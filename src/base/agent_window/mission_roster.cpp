/*
 * Describes a mission's agents as roster chips and opens the agent editor for them. chips decides
 * between a solo chip and a lead with its team, and gives each team chip the satellite name that
 * edit later looks up in a draft built from the agent. Both edit and add hand over by setting an
 * AgentEditTarget on HubState; they don't change the mission themselves.
 */
#include "base/agent_window/mission_roster.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_palette.h"
#include "base/agents/agent.h"
#include "base/mission_editor/mission_draft.h"

namespace MissionRosterModel {

QString sources(const Mission::Sources& s)
{
    QStringList phrases;
    for (const QString& r : s.reddit)
        phrases << QStringLiteral("r/") + r;
    if (s.hn)
        phrases << QStringLiteral("HN \u201C") + *s.hn + QStringLiteral("\u201D");
    // An entry starting with "http" is shown as it stands; other entries are shown as quoted
    // searches, so garden tools becomes web “garden tools”.
    for (const QString& w : s.web)
        phrases << (w.startsWith(QLatin1String("http")) ? w
                                                        : QStringLiteral("web \u201C") + w + QStringLiteral("\u201D"));
    for (const QString& t : s.track.value_or(QStringList()))
        phrases << QStringLiteral("USPS ") + t;
    if (s.mine.value_or(false))
        phrases << QStringLiteral("your calendar and inbox");
    return phrases.isEmpty() ? QStringLiteral("the web") : phrases.join(QStringLiteral(" \u00B7 "));
}

QString Chip::initial() const { return title.isEmpty() ? QString() : title.left(1).toUpper(); }

QList<Chip> chips(const Agent& agent)
{
    const Mission* mission = agent.mission ? &*agent.mission : nullptr;
    // The slash is kept even without a member name: for "news" the solo or lead chip has the key
    // "news/" and the member "scout" has "news/scout". A change of role alters the lead's title
    // but not its key.
    const QString own = agent.name + u'/';
    const QList<Mission::Satellite> team
        = mission && mission->satellites ? *mission->satellites : QList<Mission::Satellite>();
    // No mission, no satellites and an empty satellite list all end here, with one chip that reads
    // the mission's own sources.
    if (team.isEmpty()) {
        const bool watch = mission && mission->kind == QLatin1String("watch");
        const Mission::Sources read = mission ? mission->sources : Mission::Sources{};
        return {Chip{watch ? QStringLiteral("watcher") : QStringLiteral("agent"),
                     QStringLiteral("reads ") + sources(read), MissionPalette::color(mission),
                     watch ? std::optional<QString>(QStringLiteral("eye.fill")) : std::nullopt, own, std::nullopt,
                     true}};
    }
    const QString role = mission->role.value_or(QString());
    // The lead is not editable because edit takes a chip without a satellite to index 0, which in
    // a team is the first team agent and not the lead.
    QList<Chip> out{Chip{role.isEmpty() ? QStringLiteral("lead") : role, QStringLiteral("writes the report"),
                         Palette::lead(), QStringLiteral("person.2.fill"), own, std::nullopt, false}};
    for (const Mission::Satellite& s : team)
        out.append(Chip{s.name, sources(s.sources), MissionPalette::color(s.name, mission), std::nullopt, own + s.name,
                        s.name, true});
    return out;
}

QString roleLine(const Agent& agent, const std::optional<QString>& member)
{
    // The order of the tests sets the precedence: member, role, team, then kind. A watch mission
    // with a team and no role therefore reads as "Lead", and one with a role as "Officer".
    if (member)
        return QStringLiteral("Team agent \u00B7 pulls its own sources; the lead writes the report");
    const Mission* m = agent.mission ? &*agent.mission : nullptr;
    if (m && m->role && !m->role->isEmpty())
        return QStringLiteral("Officer \u00B7 ") + *m->role + QStringLiteral(", reports to you");
    if (m && m->satellites && !m->satellites->isEmpty())
        return QStringLiteral("Lead \u00B7 writes one report from the team's pulls");
    const QString kind = m ? m->kind.value_or(QString()) : QString();
    if (kind == QLatin1String("heartbeat"))
        return QStringLiteral("Heartbeat \u00B7 one tiny ping to check Claude answers");
    if (kind == QLatin1String("watch"))
        return QStringLiteral("Watcher \u00B7 checks until the condition is met");
    return QStringLiteral("Agent \u00B7 pulls and reports");
}

double chipWidth(bool notes) { return notes ? 84 : 60; }

void edit(HubState& state, const Agent& agent, const Chip& chip)
{
    state.setInspect(std::nullopt);
    const MissionDraft draft(agent);
    // Index 0 serves the solo chip, which carries no satellite name.
    qsizetype index = 0;
    if (chip.satellite) {
        for (qsizetype i = 0; i < draft.satellites.size(); ++i)
            if (draft.satellites[i].name == *chip.satellite) {
                index = i;
                break;
            }
    }
    if (index >= draft.satellites.size())
        return; // an agent without a mission has no roster, so no draft entry to edit
    AgentEditTarget target;
    target.mission = agent.name;
    target.index = index;
    target.initial = draft.satellites[index];
    state.setAgentEdit(target);
}

void add(HubState& state, const Agent& agent)
{
    // The index stays unset, which HubRules::applyEdit takes as an append. Unlike edit, this
    // leaves inspect as it is.
    AgentEditTarget target;
    target.mission = agent.name;
    target.initial = MissionDraft::Satellite();
    state.setAgentEdit(target);
}

} // namespace MissionRosterModel
