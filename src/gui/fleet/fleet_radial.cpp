/*
 * Draws the persona, its missions and their team agents as a map of spokes. draw first measures a
 * card for each mission about the origin, asks the shared geometry for a map roomy enough for the
 * largest one, and moves the cards to their places there. It then hands setChart a painting
 * closure together with the click targets, both built from the same rectangles. The closure owns
 * copies of all it paints with, so it can run long after draw has returned. It paints from back to
 * front: spokes and members, the middle card, then the mission cards.
 */
#include "gui/fleet/fleet_radial.h"

#include "base/fleet/fleet_chart_geometry.h"
#include "base/shell/marlo_avatar.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct RadialCard {
    // A copy, not a reference: the painting closure outlives the list passed to draw.
    FleetNode node;
    QPointF at;
    QRectF rect;
    bool focused = false;
};

// The translucent ground of the middle and mission cards; on a map of several rings the
// spokes to the outer rings pass under inner cards, whose words they must not cross, so there
// it is opaque.
QColor radialMaterial(const QPalette& pal, bool opaque)
{
    QColor c = pal.color(QPalette::Base);
    c.setAlphaF(opaque ? 1.0 : 0.92);
    return c;
}

// A mission's card about the origin, its title and sub line measured with these metrics.
QRectF radialMissionRect(const FleetNode& n, const QDateTime& now, const QFontMetricsF& title, const QFontMetricsF& sub)
{
    // The wider of the title row (dot 8, gap 5, title) and the sub line, plus 8 of padding on each
    // side. A title of 100 over a sub line of 90 gives max(113, 90) + 16 = 129. The painting in
    // draw uses the same numbers and the same sub line text, so a change here has to be made there
    // too.
    const double w = std::max(8 + 5 + title.horizontalAdvance(n.title),
                              sub.horizontalAdvance(n.kind + QStringLiteral(" \u00B7 next ") + n.nextLabel(now)))
                     + 16;
    const double h = title.height() + 2 + sub.height() + 16;
    // Centred on the origin, so translating it by a map position puts the card's centre on that
    // position.
    return {-w / 2, -h / 2, w, h};
}

} // namespace

FleetRadial::FleetRadial(HubState& state, platform::Defaults& defaults, QWidget* parent)
    : FleetChart(Zoomable::radialKey, defaults, state, parent)
{
    setAccessibleName(QStringLiteral("Fleet radial map"));
}

void FleetRadial::draw(const QList<FleetNode>& nodes, const QString& persona, int look, const QString& channels,
                       const std::optional<QString>& focus, const QDateTime& now)
{
    using namespace FleetRadialGeometry;
    const QPalette pal = palette();
    const QFont base = font();
    QList<RadialCard> cards;
    QList<Target> targets;
    // The rings are spaced for the largest card, so no two cards stand over each other.
    const QFontMetricsF titleMetrics(Look::font(base, Look::Text::callout, QFont::Medium));
    const QFontMetricsF subMetrics(Look::font(base, Look::Text::caption2));
    QList<QRectF> sized; // each card about the origin
    sized.reserve(nodes.size());
    // Starts as Qt's invalid size of -1 by -1, which the first card replaces. With no nodes it
    // goes to map in that state.
    QSizeF largest;
    for (const FleetNode& n : nodes) {
        sized.append(radialMissionRect(n, now, titleMetrics, subMetrics));
        largest = largest.expandedTo(sized.last().size());
    }
    const Map placed = map(nodes.size(), largest);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QPointF at = placed.missions.at(i);
        const QRectF r = sized.at(i).translated(at);
        // Focus is matched by the agent's name; without a focus no card is marked.
        cards.append({nodes[i], at, r, focus && *focus == nodes[i].agent.name});
        // The click handler holds its own copy of the node, since the click comes after draw has
        // returned.
        targets.append({r, [this, n = nodes[i]] { emit nodeOpened(n); }, {}, {}, {}});
    }
    const QList<MarloLook>& looks = Marlo::looks();
    // An index out of range falls back to the nearest look: -1 gives the first, and 9 in a list of
    // five gives the last. The list must hold at least one look.
    const MarloLook persona0 = looks.at(std::clamp(look, 0, int(looks.size()) - 1));
    const QString name = persona + QStringLiteral(" \u00B7 chief of staff");
    // The closure keeps the palette, font and time of this call, so a repaint shows the same
    // "next" labels until draw runs again. The cards turn opaque when the map came out with an
    // area other than the standard one.
    setChart(
        placed.area,
        [cards, pal, base, now, persona0, name, channels, c = placed.centre,
         opaque = placed.area != area](QPainter& p, const QRectF&) {
            p.setRenderHint(QPainter::Antialiasing);
            // Both line colours scale the alpha that the secondary colour already has instead of
            // replacing it: an alpha of 0.6 becomes 0.3 for spokes and 0.24 for branches.
            QColor spoke = Look::secondary(pal), branch = spoke;
            spoke.setAlphaF(spoke.alphaF() * 0.5);
            branch.setAlphaF(branch.alphaF() * 0.4);
            const QFont caption2 = Look::font(base, Look::Text::caption2);
            const QFontMetricsF c2(caption2);
            for (const RadialCard& m : cards) {
                p.setPen(QPen(spoke, 1));
                // Runs from centre to centre; the cards painted later cover both ends.
                p.drawLine(c, m.at);
                const qsizetype k = m.node.children ? m.node.children->size() : 0;
                for (qsizetype j = 0; j < k; ++j) {
                    const FleetNode& child = m.node.children->at(j);
                    const QPointF s = memberAbout(c, m.at, j, k);
                    p.setPen(QPen(branch, 1));
                    p.drawLine(m.at, s);
                    FleetPaint::dot(p, s, 10, child.status, pal);
                    p.setFont(caption2);
                    p.setPen(FleetPaint::text(pal));
                    const double w = c2.horizontalAdvance(child.title);
                    // The name is centred 12 below the dot's centre, with one unit of slack on
                    // either side of its measured width.
                    p.drawText(QRectF(s.x() - w / 2 - 1, s.y() + 12 - c2.height() / 2, w + 2, c2.height()),
                               Qt::AlignCenter, child.title);
                }
            }
            // The middle card.
            const QFont caption = Look::font(base, Look::Text::caption);
            const QFontMetricsF cm(caption);
            const double w = std::max(cm.horizontalAdvance(name), c2.horizontalAdvance(channels)) + 20;
            // Icon 26, gap 2, name, gap 2, channels, and 10 of padding above and below. With text
            // heights of 15 and 13 that is 78. The offsets 10 and 28 used below are this padding
            // and the icon with its gap.
            const double h = 26 + 2 + cm.height() + 2 + c2.height() + 20;
            const QRectF card(c.x() - w / 2, c.y() - h / 2, w, h);
            QPainterPath shape;
            shape.addRoundedRect(card, 10, 10);
            p.fillPath(shape, radialMaterial(pal, opaque));
            IconTile::paint(p, QRectF(c.x() - 13, card.top() + 10, 26, 26), persona0.symbol, persona0.color);
            p.setFont(caption);
            p.setPen(FleetPaint::text(pal));
            p.drawText(QRectF(card.left(), card.top() + 10 + 28, w, cm.height()), Qt::AlignCenter, name);
            p.setFont(caption2);
            p.setPen(Look::secondary(pal));
            p.drawText(QRectF(card.left(), card.top() + 10 + 28 + cm.height() + 2, w, c2.height()), Qt::AlignCenter,
                       channels);
            // The mission cards.
            const QFont title = Look::font(base, Look::Text::callout, QFont::Medium);
            const QFontMetricsF tm(title);
            for (const RadialCard& m : cards) {
                QPainterPath s;
                s.addRoundedRect(m.rect, 8, 8);
                p.fillPath(s, radialMaterial(pal, opaque));
                if (m.focused) {
                    p.setPen(QPen(FleetPaint::accent(pal), 3));
                    // drawPath also fills with the current brush, which would cover the card's
                    // ground.
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(s);
                }
                const QRectF in = m.rect.adjusted(8, 8, -8, -8);
                // Dot, gap and title are centred as one row. A title of 100 makes a row of 113; in
                // an inner width of 120 it starts 3.5 from the left, with the dot's centre 4
                // further on and the text at 13.
                const double rowW = 8 + 5 + tm.horizontalAdvance(m.node.title);
                const double left = in.center().x() - rowW / 2;
                FleetPaint::dot(p, QPointF(left + 4, in.top() + tm.height() / 2), 8, m.node.status, pal);
                p.setFont(title);
                p.setPen(FleetPaint::text(pal));
                p.drawText(QRectF(left + 13, in.top(), rowW - 13 + 1, tm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                           m.node.title);
                p.setFont(caption2);
                p.setPen(Look::secondary(pal));
                p.drawText(QRectF(in.left(), in.top() + tm.height() + 2, in.width(), c2.height()), Qt::AlignCenter,
                           m.node.kind + QStringLiteral(" \u00B7 next ") + m.node.nextLabel(now));
            }
        },
        targets);
    // A map larger than its space opens on the persona in its middle.
    zoom()->setHome(placed.centre);
}
