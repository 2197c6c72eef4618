/*
 * Lays out the org chart: one box on top, a row of mission leads below it and each lead's team
 * below that. draw() works out every position from the shared geometry, gathering boxes,
 * connecting lines and click targets side by side, and hands them to setChart(), which also brings
 * the popover up to date. Nothing is kept between draws except in the base class, so a change of
 * nodes, focus or time needs a new draw().
 */
#include "gui/fleet/fleet_org.h"

#include "base/agent_window/mission_palette.h"
#include "base/fleet/fleet_chart_geometry.h"
#include "base/fleet/fleet_model.h"
#include "gui/fleet/agent_inspector.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/fleet/org_box.h"

#include <QPainter>

namespace {

// A box with its top left corner, in chart points.
struct OrgPlaced {
    OrgBox box;
    QPointF at;
};

// A mission with a team gets the common lead colour, one without gets its own colour. A null
// mission goes on to the palette as it is.
QColor orgLeadFill(const FleetNode& n, const QPalette& pal)
{
    const Mission* m = n.agent.mission ? &*n.agent.mission : nullptr;
    if (m && m->satellites && !m->satellites->isEmpty())
        return Palette::lead().in(pal);
    return MissionPalette::color(m).in(pal);
}

} // namespace

FleetOrg::FleetOrg(AgentStore& store, HubState& state, platform::Defaults& defaults, QWidget* parent)
    : FleetChart(Zoomable::orgKey, defaults, state, parent), store_(store)
{
    setAccessibleName(QStringLiteral("Fleet org chart"));
}

void FleetOrg::draw(const QList<FleetNode>& nodes, const QString& relay, const QString& channels,
                    const std::optional<QString>& focus, const QDateTime& now)
{
    using namespace FleetOrgGeometry;
    const QPalette pal = palette();
    const QSizeF size = content(nodes);
    const double rowWidth = total(nodes);
    // Centres the row in the content: 1000 wide with a row of 900 starts at 50.
    const double rowLeft = (size.width() - rowWidth) / 2;
    const double rowTop = margin + box.height() + level;

    QList<OrgPlaced> boxes;
    QList<std::pair<FleetLines, QPointF>> strips;
    QList<Target> targets;
    // This box gets no target, so clicking it does nothing.
    boxes.append(
        {{relay, channels, FleetPaint::accent(pal), QSizeF(topWidth, box.height()), false, FleetPaint::accent(pal)},
         QPointF((size.width() - topWidth) / 2, margin)});
    strips.append({topLines(nodes), QPointF(rowLeft, margin + box.height())});

    const QList<double> mids = centres(nodes);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const FleetNode& n = nodes[i];
        // The centres count from the row's left edge. With rowLeft 50, a centre of 100 and a
        // column 160 wide, left is 50 + 100 - 80 = 70; the lead box is then centred in that
        // column.
        const double w = columnWidth(n);
        const double left = rowLeft + mids[i] - w / 2;
        const QPointF leadAt(left + (w - box.width()) / 2, rowTop);
        boxes.append({{FleetModel::leadName(n.agent.mission), n.title, FleetNode::color(n.status).in(pal), box,
                       focus && *focus == n.agent.name, orgLeadFill(n, pal)},
                      leadAt});
        // Copied, because the popover functions below run long after `nodes` may have gone.
        const Agent agent = n.agent;
        // The click itself opens the mission, so the inspector gets no open action and shows no
        // button for it.
        targets.append({QRectF(leadAt, box), [this, n] { emit nodeOpened(n); }, leadKey(n),
                        [this, agent](QWidget* parent) -> QWidget* {
                            return new AgentInspector(agent, std::nullopt, store_, {}, {}, {}, parent);
                        },
                        QStringLiteral("Click for this agent, and its mission's reports beside the chart")});
        const qsizetype c = n.children ? n.children->size() : 0;
        if (c == 0)
            continue;
        // The team is centred under its lead even when the column is wider than the team.
        const double t = teamWidth(c);
        const double teamLeft = left + (w - t) / 2;
        strips.append({teamLines(c), QPointF(teamLeft, rowTop + box.height())});
        const Mission* mission = n.agent.mission ? &*n.agent.mission : nullptr;
        for (qsizetype j = 0; j < c; ++j) {
            const FleetNode& m = n.children->at(j);
            // Each member stands one box and one gap further right: the third is at teamLeft + 2 ×
            // (sat.width() + satGap).
            const QPointF at(teamLeft + (sat.width() + satGap) * double(j), rowTop + box.height() + level);
            boxes.append({{m.title, QStringLiteral("last ") + m.lastLabel(now), FleetNode::color(m.status).in(pal), sat,
                           false, MissionPalette::color(m.title, mission).in(pal)},
                          at});
            // A member is inspected through its lead's agent plus this name. Its target has no
            // click action; opening the mission is left to the inspector's button.
            const std::optional<QString> member = m.satellite;
            targets.append({QRectF(at, sat),
                            {},
                            memberKey(m),
                            [this, agent, member, m](QWidget* parent) -> QWidget* {
                                return new AgentInspector(
                                    agent, member, store_, [this, m] { emit nodeOpened(m); }, {}, {}, parent);
                            },
                            QStringLiteral("Click for its attributes")});
        }
    }
    // The paint function runs again on later repaints, so it holds its own copies of the font,
    // palette, boxes and lines. Lines are painted first, leaving the boxes on top where they meet.
    const QFont base = font();
    setChart(
        size,
        [boxes, strips, base, pal](QPainter& p, const QRectF& exposed) {
            for (const auto& [lines, at] : strips)
                OrgBox::lines(p, lines, at, FleetOrgGeometry::level, pal);
            // Only what is in view: a wide fleet has hundreds of boxes off screen.
            for (const OrgPlaced& b : boxes)
                if (exposed.intersects(QRectF(b.at, b.box.size)))
                    b.box.paint(p, b.at, base, pal);
        },
        targets);
}
