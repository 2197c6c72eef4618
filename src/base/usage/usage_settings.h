#pragma once
// The usage windows' user settings: the periods shown.
#include "base/foundation/setting.h"

namespace usage_settings {
inline const Setting<QString> usagePeriod{QStringLiteral("usagePeriod"), QStringLiteral("7")};
inline const Setting<QString> activityPeriod{QStringLiteral("activity.period"), QStringLiteral("all")};
} // namespace usage_settings
