#pragma once
// The fleet as an org chart: the persona's box on top, a column per mission below it (the lead's
// box, and its team agents' boxes under a second connector). A click on a lead opens its mission
// and the lead's inspector; a click on a team agent opens its inspector only.
#include "base/fleet/fleet_node.h"
#include "gui/fleet/fleet_chart.h"

#include <QDateTime>
#include <optional>

class AgentStore;

class FleetOrg : public FleetChart {
    Q_OBJECT
public:
    FleetOrg(AgentStore& store, HubState& state, platform::Defaults& defaults, QWidget* parent = nullptr);

    void draw(const QList<FleetNode>& nodes, const QString& relay, const QString& channels,
              const std::optional<QString>& focus, const QDateTime& now);

    // The popover keys of a lead's box and of a team agent's box.
    static QString leadKey(const FleetNode& lead) { return QStringLiteral("chart:") + lead.id + u'/'; }
    static QString memberKey(const FleetNode& member) { return QStringLiteral("chart:") + member.id; }

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);

private:
    AgentStore& store_;
};
