/*
 * Turns a node's status and run times into the colour and words shown for it, and makes nodes
 * comparable and hashable by value. Equality and hash both descend into the children, so a change
 * in one team agent makes its lead differ too.
 */
#include "base/fleet/fleet_node.h"

#include "base/foundation/relative_date.h"

Palette::Tone FleetNode::color(const QString& status)
{
    if (status == working)
        return Palette::working();
    if (status == waiting)
        return Palette::blue(); // the accent
    if (status == error)
        return Palette::red();
    if (status == complete)
        return Palette::green();
    // Idle, done and any unknown word share this tone.
    return Palette::secondary();
}

QString FleetNode::lastLabel(const QDateTime& now) const
{
    if (!last)
        return QStringLiteral("never");
    return foundation::relativeDate(*last, now);
}

QString FleetNode::nextLabel(const QDateTime& now) const
{
    // Tested before the time: a finished mission gets no next run, so it would otherwise read
    // "manual".
    if (status == complete)
        return complete;
    if (!next)
        return QStringLiteral("manual");
    if (*next < now)
        return QStringLiteral("due");
    return foundation::relativeDate(*next, now);
}

bool operator==(const FleetNode& a, const FleetNode& b)
{
    return a.id == b.id && a.agent == b.agent && a.satellite == b.satellite && a.title == b.title && a.kind == b.kind
           && a.sources == b.sources && a.schedule == b.schedule && a.last == b.last && a.next == b.next
           && a.status == b.status && a.children == b.children;
}

// Mixes in the same fields operator== compares, so equal nodes hash alike; a new field belongs in
// both.
size_t qHash(const FleetNode& n, size_t seed)
{
    using agents_detail::hashOptional;
    seed = qHash(n.id, seed);
    seed = qHash(n.agent, seed);
    seed = hashOptional(n.satellite, seed);
    seed = qHash(n.title, seed);
    seed = qHash(n.kind, seed);
    seed = qHash(n.sources, seed);
    seed = qHash(n.schedule, seed);
    seed = hashOptional(n.last, seed);
    seed = hashOptional(n.next, seed);
    seed = qHash(n.status, seed);
    // Tells no team from an empty one, as operator== does.
    seed = qHash(n.children.has_value(), seed);
    if (n.children)
        for (const FleetNode& c : *n.children)
            seed = qHash(c, seed);
    return seed;
}
