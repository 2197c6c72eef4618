#pragma once
// What the fleet pane's header and chart area say, apart from the layouts themselves: the line
// of what is in flight, the agent whose page the window shows, the texts of the empty chart and
// the persona's box, and the teams a meeting can be called for.
#include "base/agents/agent.h"
#include "base/agents/store_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace FleetPaneModel {

// "How's teamwork? 3 up · 1 watching"; "How's teamwork? Nothing up".
QString flight(const agentstore::InFlight& inFlight);
// The mission agent whose page the window shows (`page`: the name its selection carries when it
// shows a mission page); none for no such page or a name no mission has.
std::optional<Agent> shown(const std::optional<QString>& page, const QList<Agent>& missions);
// The persona's box above the charts: "<name> · chief of staff".
QString relay(const QString& persona);
// "Team: <name>…" for a meeting with one team's leads.
QString meetingItem(const QString& team);

inline const QString emptyText = QStringLiteral("Nothing in flight. New mission to launch one.");
inline const QString pickRoomItem = QStringLiteral("Pick who's in the room\u2026");

} // namespace FleetPaneModel
