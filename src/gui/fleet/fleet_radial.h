#pragma once
// The fleet as a radial map: the persona's card in the middle, the missions on a circle around
// it joined by spokes (on rings further out, the map growing, when they do not stand apart on
// one), each mission's team agents fanned out beyond it as coloured dots with their names. A
// click on a mission's card opens it; nothing else takes clicks.
#include "base/fleet/fleet_node.h"
#include "gui/fleet/fleet_chart.h"

#include <QDateTime>
#include <optional>

class FleetRadial : public FleetChart {
    Q_OBJECT
public:
    FleetRadial(HubState& state, platform::Defaults& defaults, QWidget* parent = nullptr);

    // `persona` is the name the middle card shows, `look` the persona's look index.
    void draw(const QList<FleetNode>& nodes, const QString& persona, int look, const QString& channels,
              const std::optional<QString>& focus, const QDateTime& now);

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);
};
