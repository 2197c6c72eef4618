/*
 * Builds one node per mission and reuses it while the mission's agent, its published runs and its
 * done marker stay the same. Each call takes a mission's kept entry, rebuilds it if one of those
 * changed, then predicts the next run on a copy. The entries move into a fresh map that replaces
 * the old one, so missions gone from the store drop out.
 */
#include "base/fleet/fleet_node_cache.h"

#include "base/agents/agent_store.h"

#include <sys/stat.h>

namespace {

bool fleetDoneMarker(const Agent& agent)
{
    struct stat st {};
    return ::stat(QFile::encodeName(agent.dir + QStringLiteral("/done")).constData(), &st) == 0;
}

} // namespace

// Needs k.agent to hold a mission, which is dereferenced untested. k.satellites must still be that
// of the previous build, since finished runs take their maker from it.
void FleetNodeCache::build(Kept& k, const AgentStore& store) const
{
    const Agent& a = k.agent;
    const Mission& m = *a.mission;
    const QList<Run> pulls = store.pulls(a);

    // Who made each pull. A finished run's file is kept; one still working is read again, in
    // case the engine writes it after the folder appears.
    QHash<QString, std::optional<QString>> satellites;
    // Runs parallel to pulls: makers[i] names the team agent behind pulls[i], or is empty for the
    // lead's own.
    QList<std::optional<QString>> makers;
    makers.reserve(pulls.size());
    for (const Run& r : pulls) {
        const auto known = k.satellites.constFind(r.dir);
        const std::optional<QString> maker
            = known != k.satellites.constEnd() && r.status != Run::working ? *known : r.satellite();
        makers.append(maker);
        if (r.status != Run::working)
            satellites.insert(r.dir, maker);
    }
    // Only folders still among the pulls are carried over, so the map does not grow with deleted
    // runs.
    k.satellites = std::move(satellites);

    // Pulls are taken as newest first, so the first match is the newest.
    std::optional<Run> ownNewest;
    for (qsizetype i = 0; i < pulls.size() && !ownNewest; ++i)
        if (!makers[i])
            ownNewest = pulls[i];

    FleetNode& n = k.node;
    n = FleetNode{};
    n.id = a.name;
    n.agent = a;
    n.title = m.title;
    n.kind = m.kindLabel();
    if (m.satellites) {
        QList<FleetNode> children;
        children.reserve(m.satellites->size());
        for (const Mission::Satellite& s : *m.satellites) {
            std::optional<Run> newest;
            for (qsizetype i = 0; i < pulls.size() && !newest; ++i)
                if (makers[i] == s.name)
                    newest = pulls[i];
            FleetNode c;
            c.id = a.name + u'/' + s.name;
            c.agent = a;
            c.satellite = s.name;
            c.title = s.name;
            c.kind = QStringLiteral("Agent");
            c.sources = FleetModel::sourcesLabel(s.sources);
            c.last = newest ? newest->date() : std::nullopt;
            c.status = FleetModel::status(newest, false);
            children.append(std::move(c));
        }
        n.children = std::move(children);
    }
    n.sources = m.satellites && !m.satellites->isEmpty() ? QStringLiteral("lead + %1 agents").arg(m.satellites->size())
                                                         : FleetModel::sourcesLabel(m.sources);
    n.schedule = m.schedule ? m.schedule->label() : QStringLiteral("manual");
    // Counts the team's pulls too, unlike the status: if the lead failed yesterday and a team
    // agent ran today, this says today while the status stays error.
    n.last = pulls.isEmpty() ? std::nullopt : pulls.first().date();
    // A lead that never ran itself is judged by its team's newest pull.
    n.status = FleetModel::status(ownNewest         ? ownNewest
                                  : pulls.isEmpty() ? std::nullopt
                                                    : std::optional(pulls.first()),
                                  k.done);
    k.anyPull = !pulls.isEmpty();
    k.lastPull = n.last;
}

QList<FleetNode> FleetNodeCache::nodes(const AgentStore& store, const QDateTime& now, const QTimeZone& zone)
{
    rebuilt_ = 0;
    QHash<QString, Kept> kept;
    QList<FleetNode> out;
    // Read once, so each mission is predicted against the same check.
    const std::optional<QDateTime> lastCheck
        = store.deps().scheduleCheckedAt ? store.deps().scheduleCheckedAt() : std::nullopt;
    const QList<Agent> missions = store.missions();
    kept.reserve(missions.size());
    out.reserve(missions.size());
    for (const Agent& a : missions) {
        const QList<Run> runs = store.runs().value(a.name);
        const bool done = fleetDoneMarker(a);
        // An unknown name yields a default entry, whose empty node id forces a build below.
        Kept k = kept_.take(a.name);
        // Lists sharing storage are equal without comparing run by run.
        const bool same
            = k.done == done && k.agent == a && (runs.isSharedWith(k.runs) || runs == k.runs) && !k.node.id.isEmpty();
        if (!same) {
            k.agent = a;
            k.runs = runs;
            k.done = done;
            build(k, store);
            ++rebuilt_;
        }
        // The prediction goes into a copy, as it depends on now and must not stick to the kept
        // node.
        FleetNode node = k.node;
        if (a.mission->schedule) {
            FleetModel::NextRunFacts f;
            f.done = done;
            f.anyPull = k.anyPull;
            f.lastPull = k.lastPull;
            f.now = now;
            f.zone = zone;
            f.lastCheck = lastCheck;
            node.next = FleetModel::nextRun(*a.mission->schedule, f);
        }
        out.append(std::move(node));
        kept.insert(a.name, std::move(k));
    }
    kept_ = std::move(kept);
    return out;
}
