/*
 * Builds the fact rows, chips and memory text of the mission's card. The rows overload that takes
 * the store gathers Facts and hands them to the other overload, which decides order and wording
 * from its arguments. "Runs", a "Team" row and "History" appear even without a mission; the other
 * rows depend on their data.
 */
#include "base/agent_window/mission_info.h"

#include "base/agent_window/mission_costs.h"
#include "base/agent_window/mission_palette.h"
#include "base/agents/agent.h"
#include "base/agents/agent_store.h"
#include "base/agents/teams_file.h"
#include "base/look/fuel.h"

namespace MissionInfoModel {

namespace {
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }
} // namespace

QList<Tag> tags(const Mission* mission)
{
    // Without a mission the chip still gets a colour, since MissionPalette::color accepts null and
    // answers with orbit blue.
    QList<Tag> out{{mission ? mission->kindLabel() : QStringLiteral("Routine"), MissionPalette::color(mission)}};
    if (mission && present(mission->circle))
        out.append({*mission->circle, Palette::secondary()});
    return out;
}

QList<Row> rows(const Agent& agent, const Facts& f, const Clock::Context& clock,
                const Mission::Schedule::LabelContext& labels)
{
    // Null stands for "no mission", so each row below tests m before its field.
    const Mission* m = agent.mission ? &*agent.mission : nullptr;
    QList<Row> out;
    if (m && !m->brief.isEmpty())
        out.append({QStringLiteral("For"), m->brief});
    if (m && m->kind == QLatin1String("watch") && m->watch && !m->watch->until.isEmpty())
        out.append({QStringLiteral("Until"), m->watch->until});
    out.append({QStringLiteral("Runs"),
                m && m->schedule ? m->schedule->label(labels) : QStringLiteral("when you press \u25B6")});
    if (f.nextRun)
        out.append({QStringLiteral("Next"), Clock::dayTime(*f.nextRun, clock)});
    QStringList team;
    // A missing mission or team becomes an empty temporary list, which the range-for keeps alive
    // for the whole loop.
    for (const Mission::Satellite& s : m && m->satellites ? *m->satellites : QList<Mission::Satellite>())
        team << s.name;
    // Satellites "scout" and "critic" give "lead + scout, critic"; the lead itself is not in the
    // satellite list.
    out.append({QStringLiteral("Team"), team.isEmpty() ? QStringLiteral("one agent")
                                                       : QStringLiteral("lead + ") + team.join(QStringLiteral(", "))});
    if (m && present(m->circle)) {
        out.append({QStringLiteral("Team"), *m->circle});
        // The team's stored objective wins over the mission's own, which is the fallback when the
        // stored one is empty. Neither shows for a mission without a circle. The label "Team" may
        // then occur twice, so a label doesn't identify a row.
        const QString objective = !f.teamObjective.isEmpty() ? f.teamObjective : m->objective.value_or(QString());
        if (!objective.isEmpty())
            out.append({QStringLiteral("Objective"), objective});
    }
    if (m && present(m->role))
        out.append({QStringLiteral("Lead's role"), *m->role});
    if (m && m->plugins && !m->plugins->isEmpty())
        out.append({QStringLiteral("Skills"), m->plugins->join(QStringLiteral(", ")) + QStringLiteral(" plugin")});
    const QString fuel = MissionCosts::amount(Fuel{f.worth.cost, f.worth.tokens}, f.inTokens);
    out.append({QStringLiteral("History"), MissionCosts::reports(f.worth.reports) + QStringLiteral(" \u00B7 ")
                                               + QString::number(f.worth.read) + QStringLiteral(" read \u00B7 fuel ")
                                               + fuel});
    return out;
}

QList<Row> rows(const Agent& agent, const AgentStore& store, const MissionHeaderModel::NextRun& nextRun,
                const Clock::Context& clock, const Mission::Schedule::LabelContext& labels)
{
    Facts f;
    // Asked whether or not a run is working, unlike in MissionHeaderModel::facts, so "Next" can
    // show while the header says "Running now…".
    if (nextRun)
        f.nextRun = nextRun(agent);
    if (agent.mission && present(agent.mission->circle))
        f.teamObjective = TeamsFile::objective(*agent.mission->circle);
    f.worth = store.worth(agent);
    f.inTokens = Fuel::inTokens();
    return rows(agent, f, clock, labels);
}

std::optional<QString> memory(const Agent& agent, const AgentStore& store)
{
    std::optional<QString> text = store.memory(agent);
    // An empty memory becomes none, so callers need just one test to hide the part.
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace MissionInfoModel
