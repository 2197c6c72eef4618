#pragma once
// The checklist's user settings.
#include "base/foundation/setting.h"

namespace checklist_settings {
// "table" or "cards".
inline const Setting<QString> mode{QStringLiteral("checklist.mode"), QStringLiteral("table")};
} // namespace checklist_settings
