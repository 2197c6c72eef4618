#pragma once
// The shelf of deleted missions as rows: their order (newest first, undated last), the tile's
// colour by kind and the time line, and the pane's fixed texts.
#include "base/agent_window/hub_state.h"
#include "base/agents/agent.h"
#include "base/agents/store_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace ShelfModel {

inline const QString heading = QStringLiteral("Recently deleted");
inline const QString emptyText = QStringLiteral("Nothing deleted.");
inline const QString footer
    = QStringLiteral("Delete Now moves it to the Trash, where it can still be put back until you empty it.");

// Newest first; entries without a date after all dated ones, each group keeping its order.
QList<agentstore::Shelved> order(QList<agentstore::Shelved> entries);
// "watch" or "task" as they are; every other kind the orbit colour.
QString tone(const QString& kind);
// The time since it was shelved; empty without a date (the row then shows no time line).
QString dateLine(const agentstore::Shelved& entry, const QDateTime& now);

} // namespace ShelfModel

namespace MissionFlag {
// The developer flag "--mission <name>": "shelf" shows the shelf; a mission's folder name or,
// failing that, its title as shown (any case; active ones first, then the archived ones) selects it, widening the status filter to "all" when its folder
// holds the archived marker; any other name does nothing. `show` brings the window up. Returns
// whether it showed the window.
bool apply(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived, HubState& state,
           const std::function<void()>& show);
// Whether `apply` would show something for the name.
bool known(const QString& name, const QList<Agent>& missions, const QList<Agent>& archived);
} // namespace MissionFlag
