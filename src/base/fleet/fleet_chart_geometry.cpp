#include "base/fleet/fleet_chart_geometry.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numbers>

QList<FleetLines::Segment> FleetLines::segments(double height) const
{
    const double m = height / 2;
    QList<Segment> out{{QPointF(from, 0), QPointF(from, m)}};
    if (to.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(to.begin(), to.end());
        out.append({QPointF(std::min(from, *lo), m), QPointF(std::max(from, *hi), m)});
    }
    for (double x : to)
        out.append({QPointF(x, m), QPointF(x, height)});
    return out;
}

namespace {

qsizetype fleetMembers(const FleetNode& n) { return n.children ? n.children->size() : 0; }

// The width of a row of items `gap` apart, and the centre of each from the row's left edge.
template <class T, class Width> double rowWidth(const QList<T>& items, Width width, double gap)
{
    double t = 0;
    for (const T& item : items)
        t += width(item);
    return t + gap * double(std::max<qsizetype>(items.size() - 1, 0));
}

template <class T, class Width> QList<double> rowCentres(const QList<T>& items, Width width, double gap)
{
    QList<double> out;
    double left = 0;
    for (const T& item : items) {
        const double w = width(item);
        out.append(left + w / 2);
        left += w + gap;
    }
    return out;
}

} // namespace

namespace FleetOrgGeometry {

double teamWidth(qsizetype c) { return sat.width() * double(c) + satGap * double(std::max<qsizetype>(c - 1, 0)); }

double columnWidth(const FleetNode& lead) { return std::max(box.width(), teamWidth(fleetMembers(lead))); }

double total(const QList<FleetNode>& leads) { return rowWidth(leads, columnWidth, gap); }

QList<double> centres(const QList<FleetNode>& leads) { return rowCentres(leads, columnWidth, gap); }

double tallest(const QList<FleetNode>& leads)
{
    const bool team = std::any_of(leads.begin(), leads.end(), [](const FleetNode& n) { return fleetMembers(n) > 0; });
    return 2 * box.height() + 2 * level + (team ? level + sat.height() : 0);
}

QSizeF content(const QList<FleetNode>& leads)
{
    return {std::max(total(leads), topWidth) + 2 * margin, tallest(leads) + 2 * margin};
}

FleetLines topLines(const QList<FleetNode>& leads) { return {total(leads) / 2, centres(leads)}; }

FleetLines teamLines(qsizetype c)
{
    FleetLines l{teamWidth(c) / 2, {}};
    for (qsizetype j = 0; j < c; ++j)
        l.to.append(sat.width() / 2 + (sat.width() + satGap) * double(j));
    return l;
}

} // namespace FleetOrgGeometry

namespace FleetTeamsGeometry {

QList<Group> groups(const QList<FleetNode>& nodes)
{
    // QMap orders its keys by code point, capitals before lower-case letters.
    QMap<QString, QList<FleetNode>> teams;
    QList<Group> alone;
    for (const FleetNode& n : nodes) {
        const Mission* m = n.agent.mission ? &*n.agent.mission : nullptr;
        if (m && m->circle && !m->circle->isEmpty())
            teams[*m->circle].append(n);
        else
            alone.append({n.id, std::nullopt, {n}});
    }
    QList<Group> out;
    for (auto it = teams.cbegin(); it != teams.cend(); ++it)
        out.append({QStringLiteral("team:") + it.key(), it.key(), it.value()});
    return out + alone;
}

double cardWidth(const FleetNode& mission)
{
    const qsizetype n = fleetMembers(mission);
    const double row = agent.width() * double(n) + memberGap * double(std::max<qsizetype>(n - 1, 0));
    return 2 * pad + std::max(agent.width(), row);
}

double groupWidth(const Group& g)
{
    const double w = rowWidth(g.missions, cardWidth, gap);
    return g.team ? w + 2 * pad : w;
}

namespace {

double teamsRow(const QList<Group>& gs) { return rowWidth(gs, groupWidth, gap); }

} // namespace

double total(const QList<Group>& gs) { return std::max(teamsRow(gs), topWidth); }

QList<double> centres(const QList<Group>& gs) { return rowCentres(gs, groupWidth, gap); }

double contentHeight() { return 56 + 30 + 40 + 2 * margin + 2 * level + 2 * agent.height() + 4 * pad; }

QSizeF content(const QList<Group>& gs) { return {total(gs) + 2 * margin, contentHeight()}; }

FleetLines topLines(const QList<Group>& gs)
{
    // A row narrower than the strip is centred under the top box: its drops move with it.
    const double shift = (total(gs) - teamsRow(gs)) / 2;
    FleetLines l{total(gs) / 2, {}};
    for (double c : centres(gs))
        l.to.append(c + shift);
    return l;
}

FleetLines memberLines(qsizetype n)
{
    const double w = agent.width() * double(n) + memberGap * double(std::max<qsizetype>(n - 1, 0));
    FleetLines l{w / 2, {}};
    for (qsizetype i = 0; i < n; ++i)
        l.to.append(agent.width() / 2 + (agent.width() + memberGap) * double(i));
    return l;
}

} // namespace FleetTeamsGeometry

namespace FleetRadialGeometry {

QPointF centre(const QSizeF& a) { return {a.width() / 2, a.height() / 2}; }

double radius(const QSizeF& a) { return 0.3 * std::min(a.width(), a.height()); }

double teamRadius(const QSizeF& a) { return 0.55 * radius(a); }

QPointF mission(qsizetype i, qsizetype n, const QSizeF& a)
{
    const double theta = 2 * std::numbers::pi * double(i) / double(std::max<qsizetype>(n, 1)) - std::numbers::pi / 2;
    const QPointF c = centre(a);
    return {c.x() + radius(a) * std::cos(theta), c.y() + radius(a) * std::sin(theta)};
}

QPointF member(const QPointF& p, qsizetype j, qsizetype k, const QSizeF& a)
{
    const QPointF c = centre(a);
    const double angle = std::atan2(p.y() - c.y(), p.x() - c.x()) + (double(j) - double(k - 1) / 2) * 0.5;
    return {p.x() + teamRadius(a) * std::cos(angle), p.y() + teamRadius(a) * std::sin(angle)};
}

} // namespace FleetRadialGeometry
