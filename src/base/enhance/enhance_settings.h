#pragma once
// The prompt enhancer's user settings.
#include "base/foundation/setting.h"

namespace enhance_settings {
// Where the window and the pill were last put, as "{x, y}".
inline const Setting<QString> windowAt{QStringLiteral("enhance.window")};
inline const Setting<QString> pillAt{QStringLiteral("enhance.pill")};
} // namespace enhance_settings
