#pragma once
// The fleet as an org chart by team: the persona's box on top, then a framed group per team
// (its missions' cards side by side) and a card for each mission without a team. A card is the
// mission's header, its lead's box and its team agents' boxes. A click on a header opens the
// mission and its about card; on a lead or a team agent, its inspector.
#include "base/fleet/fleet_node.h"
#include "gui/fleet/fleet_chart.h"

#include <QDateTime>
#include <optional>

class AgentStore;

class FleetTeams : public FleetChart {
    Q_OBJECT
public:
    // The about-this-mission card a header's popover shows; none: the header only opens.
    using MissionInfo = std::function<QWidget*(const Agent& agent, QWidget* parent)>;
    FleetTeams(AgentStore& store, HubState& state, platform::Defaults& defaults, MissionInfo info,
               QWidget* parent = nullptr);

    void draw(const QList<FleetNode>& nodes, const QString& relay, const QString& channels,
              const std::optional<QString>& focus, const QDateTime& now);

    static QString missionKey(const FleetNode& m)
    {
        return QStringLiteral("teams:") + m.id + QStringLiteral(":mission");
    }
    static QString leadKey(const FleetNode& m) { return QStringLiteral("teams:") + m.id + QStringLiteral(":lead"); }
    static QString memberKey(const FleetNode& c) { return QStringLiteral("teams:") + c.id; }

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);

private:
    AgentStore& store_;
    MissionInfo info_;
};
