/*
 * Finds a persona's summary line and hashes an agent over all five fields that its defaulted
 * equality compares.
 */
#include "base/agents/agent.h"

QString Agent::summaryOf(const QString& persona)
{
    for (const QStringView line : QStringView(persona).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(u"> "))
            return line.mid(2).toString();
    return {};
}

size_t qHash(const Agent& a, size_t seed)
{
    seed = qHashMulti(seed, a.name, a.icon, a.summary, a.dir);
    return agents_detail::hashOptional(a.mission, seed);
}
