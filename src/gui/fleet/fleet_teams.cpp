/*
 * Lays out the org chart in one pass over the teams and their missions, then leaves the painting
 * to a closure. The pass takes horizontal places from the shared geometry, adds up the vertical
 * ones itself, and collects frames, cards, boxes and connecting lines as plain lists. Click and
 * popover targets are recorded beside the shapes they belong to, from the same coordinates.
 * setChart receives the lists by value, so painting needs nothing from draw's arguments; the
 * popover factories do reach back through this for the store and the mission info.
 */
#include "gui/fleet/fleet_teams.h"

#include "base/agent_window/mission_palette.h"
#include "base/fleet/fleet_chart_geometry.h"
#include "base/fleet/fleet_model.h"
#include "gui/fleet/agent_inspector.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/fleet/org_box.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct TeamsFrame {
    QRectF rect;
    QString team;
};

// The texts are kept whole here and shortened to the card's inner width when painted.
struct TeamsCard {
    QRectF rect;
    QColor colour;
    bool focused = false;
    QString title, detail;
};

// A box knows its size but not its place; `at` is its top left corner.
struct TeamsPlaced {
    OrgBox box;
    QPointF at;
};

// An agent without a mission passes null, leaving the choice of colour to the palette.
QColor teamsMissionColour(const FleetNode& n, const QPalette& pal)
{
    return MissionPalette::color(n.agent.mission ? &*n.agent.mission : nullptr).in(pal);
}

} // namespace

// The store is held by reference and used whenever an inspector is opened, so it must outlive this
// widget. `info` may be empty; draw checks it before offering a popover.
FleetTeams::FleetTeams(AgentStore& store, HubState& state, platform::Defaults& defaults, MissionInfo info,
                       QWidget* parent)
    : FleetChart(Zoomable::teamsKey, defaults, state, parent), store_(store), info_(std::move(info))
{
    setAccessibleName(QStringLiteral("Fleet org chart by team"));
}

void FleetTeams::draw(const QList<FleetNode>& nodes, const QString& relay, const QString& channels,
                      const std::optional<QString>& focus, const QDateTime& now)
{
    using namespace FleetTeamsGeometry;
    const QPalette pal = palette();
    const QFont base = font();
    const QFontMetricsF labelM(Look::font(base, Look::Text::caption, QFont::DemiBold));
    const QFontMetricsF titleM(Look::font(base, Look::Text::caption, QFont::DemiBold));
    const QFontMetricsF detailM(Look::font(base, Look::Text::caption2));
    // At least 12, because the team symbol is painted in a square with this side.
    const double labelH = std::max(labelM.height(), 12.0);
    // Title, a gap of 1 and the detail line. The painting places the detail with the same gap and
    // fonts, so the two have to change together.
    const double headerH = titleM.height() + 1 + detailM.height();

    const QList<Group> gs = groups(nodes);
    const QSizeF size = content(gs);
    // Below the persona's box, which is 56 high, and the strip of lines under it, which is `level`
    // high. The 56 returns in the box's size and in the strip's position.
    const double rowTop = margin + 56 + level;
    // The x of each group's middle, in the order of the groups and measured from the left margin,
    // so the lines from the top end over the groups.
    const QList<double> mids = topLines(gs).to;

    QList<TeamsFrame> frames;
    QList<TeamsCard> cards;
    QList<TeamsPlaced> boxes;
    QList<std::pair<FleetLines, QPointF>> strips;
    QList<Target> targets;
    boxes.append({{relay, channels, FleetPaint::accent(pal), QSizeF(topWidth, 56), false, FleetPaint::accent(pal)},
                  QPointF((size.width() - topWidth) / 2, margin)});
    strips.append({topLines(gs), QPointF(margin, margin + 56)});

    for (qsizetype g = 0; g < gs.size(); ++g) {
        const Group& group = gs[g];
        const double gw = groupWidth(group);
        // From the middle back to the left edge: a middle of 300 and a width of 200 give margin +
        // 200.
        const double gx = margin + mids[g] - gw / 2;
        double x = gx, y = rowTop;
        // Inside a frame the cards move in by the padding and down past the team's label; a
        // mission without a team starts right at the row's top.
        if (group.team) {
            x += pad;
            y += pad + labelH + 6;
        }
        double tallest = 0;
        for (const FleetNode& m : group.missions) {
            const double cw = cardWidth(m);
            const qsizetype n = m.children ? m.children->size() : 0;
            // Padding, header, gap of 8 and the lead's box, with a strip of lines and a row of
            // boxes added only when there are members. `agent` on its own is the geometry's box
            // size, not the node's agent. With a padding of 10, a header of 30, boxes 44 high and
            // a level of 24, a card is 102 high without members and 170 with them.
            const double ch = 2 * pad + headerH + 8 + agent.height() + (n > 0 ? level + agent.height() : 0);
            // Cards of one team may differ in height, and the frame has to enclose the highest.
            tallest = std::max(tallest, ch);
            const QColor colour = teamsMissionColour(m, pal);
            const bool focused = focus && *focus == m.agent.name;
            cards.append({QRectF(x, y, cw, ch), colour, focused, m.title,
                          m.kind + QStringLiteral(" \u00B7 next ") + m.nextLabel(now)});
            // Copied for the popover factories, which run when a popover opens, after the nodes
            // passed to draw may be gone.
            const Agent a = m.agent;
            const QRectF header(x + pad, y + pad, cw - 2 * pad, headerH);
            // Without an info factory the key and the popover stay empty, and the header only
            // emits nodeOpened.
            targets.append(
                {header, [this, m] { emit nodeOpened(m); }, info_ ? missionKey(m) : QString(),
                 info_ ? std::function<QWidget*(QWidget*)>([this, a](QWidget* parent) { return info_(a, parent); })
                       : std::function<QWidget*(QWidget*)>(),
                 QStringLiteral("The mission: what it's for, when it runs, its team")});
            // Points into the node being visited, so it serves this pass only and is not captured
            // by any closure.
            const Mission* mission = m.agent.mission ? &*m.agent.mission : nullptr;
            const bool team = mission && mission->satellites && !mission->satellites->isEmpty();
            // A lead with a team gets the palette's lead colour; one working alone keeps its
            // mission's colour. The mission's own satellites decide this, not the node's children.
            const QColor leadColour = team ? Palette::lead().in(pal) : colour;
            const QPointF leadAt(x + (cw - agent.width()) / 2, header.bottom() + 8);
            boxes.append({{FleetModel::leadName(m.agent.mission), QStringLiteral("last ") + m.lastLabel(now),
                           leadColour, agent, focused, leadColour},
                          leadAt});
            // No click handler here: a lead offers its inspector alone. The nullopt stands where a
            // team agent's target passes its satellite.
            targets.append({QRectF(leadAt, agent),
                            {},
                            leadKey(m),
                            [this, a](QWidget* parent) -> QWidget* {
                                return new AgentInspector(a, std::nullopt, store_, {}, {}, {}, parent);
                            },
                            QStringLiteral("The lead: writes the mission's report")});
            if (n > 0) {
                const FleetLines lines = memberLines(n);
                // The lines start at the middle of the member row, so twice that offset is the
                // row's width. Centring the strip by it puts the start under the middle of the
                // lead's box.
                const double rowW = 2 * lines.from;
                const QPointF stripAt(x + (cw - rowW) / 2, leadAt.y() + agent.height());
                strips.append({lines, stripAt});
                for (qsizetype i = 0; i < n; ++i) {
                    const FleetNode& c = m.children->at(i);
                    // With boxes 120 wide and a gap of 10, the third member starts 260 from the
                    // strip's left edge.
                    const QPointF at(stripAt.x() + (agent.width() + memberGap) * double(i), stripAt.y() + level);
                    boxes.append(
                        {{c.title, QStringLiteral("last ") + c.lastLabel(now), FleetNode::color(c.status).in(pal),
                          agent, false, MissionPalette::color(c.title, mission).in(pal)},
                         at});
                    const std::optional<QString> member = c.satellite;
                    targets.append({QRectF(at, agent),
                                    {},
                                    memberKey(c),
                                    [this, a, member, c](QWidget* parent) -> QWidget* {
                                        // The callback emits nodeOpened with the member's own
                                        // node, held by copy, not with the mission's.
                                        return new AgentInspector(
                                            a, member, store_, [this, c] { emit nodeOpened(c); }, {}, {}, parent);
                                    },
                                    {}});
                }
            }
            x += cw + gap;
        }
        // The height repeats the offsets given to the cards above (padding, label, 6) and adds the
        // padding below the tallest card.
        if (group.team)
            frames.append({QRectF(gx, rowTop, gw, 2 * pad + labelH + 6 + tallest), *group.team});
    }

    setChart(
        size,
        [frames, cards, boxes, strips, pal, base, labelH](QPainter& p, const QRectF& exposed) {
            p.setRenderHint(QPainter::Antialiasing);
            const QFont label = Look::font(base, Look::Text::caption, QFont::DemiBold);
            const QFont caption2 = Look::font(base, Look::Text::caption2);
            const QColor secondary = Look::secondary(pal);
            for (const TeamsFrame& f : frames) {
                QPainterPath shape;
                // Moved in by half a unit so that the outline, 1 wide, falls wholly inside the
                // frame's rectangle.
                shape.addRoundedRect(f.rect.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
                QColor fill = secondary;
                fill.setAlphaF(0.05);
                p.fillPath(shape, fill);
                QColor edge = secondary;
                edge.setAlphaF(0.35);
                QPen pen(edge, 1);
                // Dashes are counted in pen widths, so at a width of 1 this is 5 on and 4 off.
                pen.setDashPattern({5, 4});
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawPath(shape);
                const QRectF l(f.rect.left() + FleetTeamsGeometry::pad, f.rect.top() + FleetTeamsGeometry::pad, labelH,
                               labelH);
                Symbols::paint(p, l, QStringLiteral("person.3"), secondary);
                p.setFont(label);
                p.setPen(secondary);
                p.drawText(QRectF(l.right() + 4, l.top(), f.rect.width(), labelH), Qt::AlignVCenter | Qt::AlignLeft,
                           f.team);
            }
            for (const TeamsCard& c : cards) {
                QPainterPath shape;
                shape.addRoundedRect(c.rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
                QColor fill = c.colour;
                fill.setAlphaF(0.06);
                p.fillPath(shape, fill);
                QColor edge = c.colour;
                edge.setAlphaF(0.45);
                p.setPen(c.focused ? QPen(FleetPaint::accent(pal), 2) : QPen(edge, 1));
                p.setBrush(Qt::NoBrush);
                p.drawPath(shape);
                const QRectF in = c.rect.adjusted(FleetTeamsGeometry::pad, FleetTeamsGeometry::pad,
                                                  -FleetTeamsGeometry::pad, -FleetTeamsGeometry::pad);
                const QFontMetricsF tm(label), dm(caption2);
                p.setFont(label);
                p.setPen(FleetPaint::text(pal));
                p.drawText(QRectF(in.left(), in.top(), in.width(), tm.height()), Qt::AlignCenter,
                           tm.elidedText(c.title, Qt::ElideRight, in.width()));
                p.setFont(caption2);
                p.setPen(secondary);
                p.drawText(QRectF(in.left(), in.top() + tm.height() + 1, in.width(), dm.height()), Qt::AlignCenter,
                           dm.elidedText(c.detail, Qt::ElideRight, in.width()));
            }
            // After the cards, whose tint would otherwise lie over the lines, and before the
            // boxes, which cover the line ends.
            for (const auto& [lines, at] : strips)
                OrgBox::lines(p, lines, at, FleetTeamsGeometry::level, pal);
            // Boxes outside the exposed area are skipped, sparing the wrapping and measuring of
            // their texts.
            for (const TeamsPlaced& b : boxes)
                if (exposed.intersects(QRectF(b.at, b.box.size)))
                    b.box.paint(p, b.at, base, pal);
        },
        targets);
}
