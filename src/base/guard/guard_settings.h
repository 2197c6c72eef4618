#pragma once
// The welcome window's user settings.
#include "base/foundation/setting.h"

namespace guard_settings {
// The version whose welcome the user put off ("Later").
inline const Setting<QString> welcomeLater{QStringLiteral("welcome.later")};
} // namespace guard_settings
