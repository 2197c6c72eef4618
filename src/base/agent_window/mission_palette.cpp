/*
 * Picks a mission's colour by its kind and a team member's by its place in the satellite list, so
 * reordering the team changes its members' colours.
 */
#include "base/agent_window/mission_palette.h"

#include "base/agents/mission.h"

namespace MissionPalette {

using Palette::Tone;

Tone color(const Mission* mission)
{
    if (!mission)
        return Palette::orbit();
    const QString kind = mission->kind.value_or(QStringLiteral("orbit"));
    if (kind == QLatin1String("watch"))
        return Palette::watch();
    if (kind == QLatin1String("heartbeat"))
        return Palette::red();
    if (kind == QLatin1String("task"))
        return Palette::task();
    return Palette::orbit();
}

Tone color(const QString& agent, const Mission* mission)
{
    if (mission && mission->satellites) {
        const auto& team = *mission->satellites;
        for (qsizetype i = 0; i < team.size(); ++i)
            if (team[i].name == agent) {
                // The remainder wraps the position: with six colours, the seventh agent (i = 6)
                // gets colors[0] again.
                const QList<Tone> colors = Palette::agentColors();
                return colors[i % colors.size()];
            }
    }
    return Palette::member();
}

} // namespace MissionPalette
