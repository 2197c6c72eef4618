/*
 * Hashes a plug-in from name, title, description, skill count and skills in order.
 */
#include "base/agents/store_records.h"

namespace agentstore {

size_t qHash(const Plugin& p, size_t seed)
{
    seed = qHashMulti(seed, p.name, p.title, p.description, p.skills.size());
    for (const QString& s : p.skills)
        seed = qHash(s, seed);
    return seed;
}

} // namespace agentstore
