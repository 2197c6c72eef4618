#pragma once
// The numbers the drawn fleet charts stand on: the org chart's columns, the teams chart's
// groups and cards, and the radial map's points. Pure functions of the nodes, so the charts are
// painted from them and tested by them.
#include "base/fleet/fleet_node.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

// One horizontal strip of connector lines: a stem down from the parent, a bar across when there
// are two children or more, and a drop to each child.
struct FleetLines {
    double from = 0;
    QList<double> to;
    struct Segment {
        QPointF a, b;
        bool operator==(const Segment&) const = default;
    };
    // The segments in a strip `height` high.
    QList<Segment> segments(double height) const;
    bool operator==(const FleetLines&) const = default;
};

namespace FleetOrgGeometry {

inline constexpr QSizeF box{160, 56};
inline constexpr QSizeF sat{128, 50};
inline constexpr double gap = 20, satGap = 10, level = 30, topWidth = 300, margin = 24;

// The width of a team row of `members` boxes, and of a mission's column.
double teamWidth(qsizetype members);
double columnWidth(const FleetNode& lead);
double total(const QList<FleetNode>& leads);
QList<double> centres(const QList<FleetNode>& leads);
double tallest(const QList<FleetNode>& leads);
// What the zoom container is handed.
QSizeF content(const QList<FleetNode>& leads);
FleetLines topLines(const QList<FleetNode>& leads);
// The team connector of a mission of `members` team agents, in its own strip.
FleetLines teamLines(qsizetype members);

} // namespace FleetOrgGeometry

namespace FleetTeamsGeometry {

inline constexpr QSizeF agent{130, 46};
inline constexpr double gap = 18, pad = 12, level = 26, memberGap = 10, topWidth = 300, margin = 24;

struct Group {
    QString id;                  // "team:<name>", or the mission node's id
    std::optional<QString> team; // none for a mission without a team
    QList<FleetNode> missions;
    bool operator==(const Group&) const = default;
};
// Every team in code-point order of its name, then every mission without one, in order.
QList<Group> groups(const QList<FleetNode>& nodes);
double cardWidth(const FleetNode& mission);
double groupWidth(const Group& group);
double total(const QList<Group>& groups);
QList<double> centres(const QList<Group>& groups);
// The same height for every fleet.
QSizeF content(const QList<Group>& groups);
double contentHeight();
FleetLines topLines(const QList<Group>& groups);
FleetLines memberLines(qsizetype members);

} // namespace FleetTeamsGeometry

namespace FleetRadialGeometry {

inline constexpr QSizeF area{960, 680};
QPointF centre(const QSizeF& area = FleetRadialGeometry::area);
double radius(const QSizeF& area = FleetRadialGeometry::area);
double teamRadius(const QSizeF& area = FleetRadialGeometry::area);
// Mission i of n on the circle: the first straight above the centre, the rest clockwise.
QPointF mission(qsizetype i, qsizetype n, const QSizeF& area = FleetRadialGeometry::area);
// Team agent j of k fanned out beyond the mission at `point`, half a radian apart.
QPointF member(const QPointF& point, qsizetype j, qsizetype k, const QSizeF& area = FleetRadialGeometry::area);
// The same about the map's `centre`, at the fixed area's team radius.
QPointF memberAbout(const QPointF& centre, const QPointF& point, qsizetype j, qsizetype k);

// The map of n missions whose cards are at most `card` large. While they stand apart side by
// side on the circle of the fixed area, that is the map. A few more stand on one wider circle,
// while it is no wider than a second ring would be. Yet more go on rings further out, each
// beyond the last one's cards and team fans, every ring holding as many as stand apart on it,
// the first of each ring straight above the centre; the area grows to hold the outer ring and
// its fans. So a large fleet never piles its cards over each other: the map grows and, past
// the readable floor of its zoom, scrolls.
struct Map {
    QSizeF area;
    QPointF centre;
    QList<QPointF> missions;
};
inline constexpr double cardGap = 12; // between neighbouring cards on a ring
Map map(qsizetype n, const QSizeF& card);
// How many cards `card` wide stand apart on a ring of radius `r`: at least one.
qsizetype ringHolds(double r, double cardWidth);

} // namespace FleetRadialGeometry
