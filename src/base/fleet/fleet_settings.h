#pragma once
// The fleet pane's user settings: the layout shown and each chart's zoom (0: fit).
#include "base/foundation/setting.h"

namespace fleet_settings {
inline const Setting<QString> layout{QStringLiteral("fleet.layout"), QStringLiteral("outline")};
inline const Setting<double> orgZoom{QStringLiteral("fleet.org.zoom"), 0.0};
inline const Setting<double> teamsZoom{QStringLiteral("fleet.teams.zoom"), 0.0};
inline const Setting<double> radialZoom{QStringLiteral("fleet.radial.zoom"), 0.0};
} // namespace fleet_settings
