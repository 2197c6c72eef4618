#pragma once
#include "base/fleet/fleet_settings.h"
// The six ways the fleet pane lays the fleet out, in the order of its layout menu, known by the
// raw value stored under "fleet.layout".
#include <QList>
#include <QString>
#include <optional>

enum class FleetLayout { outline, board, org, teams, radial, table };

namespace FleetLayouts {

inline const QString& settingKey = fleet_settings::layout.key;

QList<FleetLayout> all();
QString raw(FleetLayout layout);
// The menu's word: "Outline", "Cards", "People", "Org by team", "Radial", "Table".
QString label(FleetLayout layout);
// Exactly a raw value, case and all; none for any other text.
std::optional<FleetLayout> fromRaw(const QString& raw);
// What the pane draws for a stored text: the outline for one that names no layout.
FleetLayout shown(const QString& raw);

} // namespace FleetLayouts
