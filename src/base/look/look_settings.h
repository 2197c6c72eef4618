#pragma once
// The look's user settings: light or dark, the clock and the fuel unit.
#include "base/foundation/setting.h"

namespace look_settings {
// "light" or "dark"; anything else follows the system.
inline const Setting<QString> appearance{QStringLiteral("appearance"), QStringLiteral("system")};
// "24", "12", or anything else to follow the locale.
inline const Setting<QString> clockStyle{QStringLiteral("clock.style"), QStringLiteral("system")};
// "api" for costs, anything else tokens.
inline const Setting<QString> fuelUnit{QStringLiteral("fuel.unit"), QStringLiteral("tokens")};
} // namespace look_settings
