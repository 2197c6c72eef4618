/*
 * Builds the value a dock tile is drawn from out of an agent and its current state. of() settles
 * the title first because the tooltip is made from it, and the dot and the tooltip are chosen
 * separately from the same two inputs.
 */
#include "base/dock/agent_tile.h"

#include "base/agent_window/mission_palette.h"
#include "base/agents/agent_store.h"

AgentTile AgentTile::of(const Agent& agent, bool working, qint64 unread, const QString& persona)
{
    AgentTile t;
    t.name = agent.name;
    t.symbol = agent.icon;
    t.title = displayName(agent, persona);
    t.tint = agent.mission ? MissionPalette::color(&*agent.mission) : Palette::chat();
    t.dot = dotFor(working, unread);
    t.tooltip = tipFor(t.title, working, unread, agent.summary);
    return t;
}

QString AgentTile::displayName(const Agent& agent, const QString& persona)
{
    if (agent.mission)
        return agent.mission->title;
    if (agent.name == QLatin1String("chat"))
        return persona;
    return AgentStore::capitalized(agent.name);
}

AgentTile::Dot AgentTile::dotFor(bool working, qint64 unread)
{
    if (unread >= 1)
        return Dot::unread;
    return working ? Dot::working : Dot::none;
}

QString AgentTile::tipFor(const QString& title, bool working, qint64 unread, const QString& summary)
{
    // With 3 unread while working, this gives "title: working" although dotFor() gives the unread
    // dot, so the tile tells both.
    if (working)
        return title + QStringLiteral(": working");
    if (unread >= 1)
        return title + QStringLiteral(": ") + QString::number(unread) + QStringLiteral(" new");
    // Idle with nothing unread: the summary stands alone, without the title in front.
    return summary;
}
