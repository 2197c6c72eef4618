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

namespace {

QPointF fanned(const QPointF& c, double r, const QPointF& p, qsizetype j, qsizetype k)
{
    const double angle = std::atan2(p.y() - c.y(), p.x() - c.x()) + (double(j) - double(k - 1) / 2) * 0.5;
    return {p.x() + r * std::cos(angle), p.y() + r * std::sin(angle)};
}

QPointF onRing(const QPointF& c, double r, qsizetype i, qsizetype n)
{
    const double theta = 2 * std::numbers::pi * double(i) / double(std::max<qsizetype>(n, 1)) - std::numbers::pi / 2;
    return {c.x() + r * std::cos(theta), c.y() + r * std::sin(theta)};
}

// The room a team's fan takes beyond its mission: the dots' reach and their names under them.
constexpr double fanReach = 24;
constexpr double fanHalfWidth = 48;
constexpr double edge = 16; // kept free round the map

} // namespace

QPointF mission(qsizetype i, qsizetype n, const QSizeF& a) { return onRing(centre(a), radius(a), i, n); }

QPointF member(const QPointF& p, qsizetype j, qsizetype k, const QSizeF& a)
{
    return fanned(centre(a), teamRadius(a), p, j, k);
}

QPointF memberAbout(const QPointF& c, const QPointF& p, qsizetype j, qsizetype k)
{
    return fanned(c, teamRadius(), p, j, k);
}

qsizetype ringHolds(double r, double cardWidth)
{
    // Neighbours at the top of the ring stand side by side, their centres a chord apart.
    const double chord = cardWidth + cardGap;
    if (r <= 0 || chord >= 2 * r)
        return 1;
    return std::max<qsizetype>(1, qsizetype(std::floor(std::numbers::pi / std::asin(chord / (2 * r)))));
}

Map map(qsizetype n, const QSizeF& card)
{
    Map m{area, centre(), {}};
    if (n <= ringHolds(radius(), card.width())) {
        for (qsizetype i = 0; i < n; ++i)
            m.missions.append(mission(i, n));
        return m;
    }
    // Rings out from the fixed one, each past the fans of the one inside: a card reaches out
    // from its centre by up to half its diagonal, at the sides of a ring by half its width.
    const double step = std::hypot(card.width(), card.height()) / 2 + teamRadius() + fanReach + cardGap;
    QList<std::pair<double, qsizetype>> rings; // radius, missions on it
    // A few too many for the circle: one wider circle, while it is no wider than two rings.
    const double wide = (card.width() + cardGap) / (2 * std::sin(std::numbers::pi / double(n)));
    if (wide <= radius() + step)
        rings.append({wide, n});
    qsizetype left = rings.isEmpty() ? n : 0;
    for (double r = radius(); left > 0; r += step) {
        const qsizetype on = std::min(left, ringHolds(r, card.width()));
        rings.append({r, on});
        left -= on;
    }
    const double outer = rings.last().first;
    const double halfW = outer + std::max(card.width() / 2, teamRadius() + fanHalfWidth) + edge;
    const double halfH = outer + std::max(card.height() / 2, teamRadius() + fanReach) + edge;
    m.area = QSizeF(std::max(area.width(), 2 * halfW), std::max(area.height(), 2 * halfH));
    m.centre = QPointF(m.area.width() / 2, m.area.height() / 2);
    for (const auto& [r, on] : rings)
        for (qsizetype i = 0; i < on; ++i)
            m.missions.append(onRing(m.centre, r, i, on));
    return m;
}

} // namespace FleetRadialGeometry
