#pragma once
// The fleet nodes kept between redraws. The pane redraws on every publish of the store, and a
// publish usually moves one agent's runs; the nodes of every other mission are kept as they
// were built, and the "satellite" file of a finished run is read once. Only the "done" marker
// and the next-run prediction, which move with the clock, are looked at on every call.
#include "base/fleet/fleet_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>

class AgentStore;

class FleetNodeCache {
public:
    QList<FleetNode> nodes(const AgentStore& store, const QDateTime& now,
                           const QTimeZone& zone = QTimeZone::systemTimeZone());
    // How many missions the last call built anew instead of keeping.
    int rebuilt() const { return rebuilt_; }

private:
    struct Kept {
        Agent agent;
        QList<Run> runs; // the agent's published runs the node was built from
        bool done = false;
        FleetNode node; // its `next` is filled in on each call
        bool anyPull = false;
        std::optional<QDateTime> lastPull;
        QHash<QString, std::optional<QString>> satellites; // finished run folder -> its file
    };
    void build(Kept& kept, const AgentStore& store) const;

    QHash<QString, Kept> kept_;
    int rebuilt_ = 0;
};
