/*
 * Words what a mission's runs cost, in tokens or dollars as the caller's flag says, and splits
 * that cost among the lead and the team. worthLine() joins the counts with amount() and
 * perUseful(), passing the same flag to both so one line never mixes units. fuelParts() returns
 * raw sums and leaves the wording to others.
 */
#include "base/agent_window/mission_costs.h"

#include "base/agent_window/mission_palette.h"
#include "base/agents/agent.h"
#include "base/agents/agent_store.h"

namespace MissionCosts {

QString amount(const Fuel& fuel, bool inTokens)
{
    // asprintf formats in the C locale, so the point never turns into a comma.
    return inTokens ? Fuel::count(fuel.tokens) + QStringLiteral(" tokens")
                    : QString::asprintf("$%.2f at API prices", fuel.cost);
}

QString perUseful(const AgentStore::Worth& w, bool inTokens)
{
    // Also guards the divisions below against zero.
    if (w.useful < 1)
        return QStringLiteral("no useful report yet");
    // A cost of $3.00 over 4 useful reports gives $0.75 each.
    const Fuel each{w.cost / double(w.useful), w.tokens / w.useful};
    return amount(each, inTokens) + QStringLiteral(" per useful report");
}

QString reports(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" report") : QStringLiteral(" reports"));
}

QString worthLine(const AgentStore::Worth& w, bool inTokens)
{
    return reports(w.reports) + QStringLiteral(" \u00B7 ") + QString::number(w.read) + QStringLiteral(" read \u00B7 ")
           + QString::number(w.useful) + QStringLiteral(" useful, ") + QString::number(w.notUseful)
           + QStringLiteral(" not \u00B7 fuel ") + amount(Fuel{w.cost, w.tokens}, inTokens) + QStringLiteral(" \u00B7 ")
           + perUseful(w, inTokens);
}

QList<Part> fuelParts(const Agent& agent, const AgentStore& store)
{
    const Mission* mission = agent.mission ? &*agent.mission : nullptr;
    // The lead must stay at index 0, as the loop over the runs addresses it by position.
    QList<Part> parts{{QStringLiteral("lead"), {}, Palette::lead()}};
    const QList<Mission::Satellite> team
        = mission && mission->satellites ? *mission->satellites : QList<Mission::Satellite>();
    // All parts are added before any pointer into the list is taken; appending later could leave
    // `into` dangling.
    for (const Mission::Satellite& s : team)
        parts.append({s.name, {}, MissionPalette::color(s.name, mission)});
    for (const Run& r : store.pulls(agent)) {
        const std::optional<QString> who = r.satellite();
        Part* into = nullptr;
        if (!who) {
            into = &parts[0];
        } else {
            // Starts at 1 so that a team agent named "lead" is not mixed up with the lead's own
            // part.
            for (qsizetype i = 1; i < parts.size() && !into; ++i)
                if (parts[i].id == *who)
                    into = &parts[i];
        }
        // A run naming nobody in the present team is left out, so the parts may sum to less than
        // the agent's total.
        if (!into)
            continue;
        // Missing figures add nothing, and a member without runs keeps a part of zero.
        if (const auto meta = r.meta()) {
            into->fuel.cost += Run::costIn(*meta).value_or(0.0);
            into->fuel.tokens += Run::tokensIn(*meta).value_or(0);
        }
    }
    return parts;
}

bool showsTeamFuel(const Agent& agent)
{
    return agent.mission && agent.mission->satellites && !agent.mission->satellites->isEmpty();
}

} // namespace MissionCosts
