#pragma once
// The voice agent's user settings (its model is a use of the model catalogue).
#include "base/foundation/setting.h"

namespace live_settings {
inline const Setting<bool> voiceAgent{QStringLiteral("voiceAgent"), true};
inline const Setting<QString> hotkey{QStringLiteral("voiceHotkey"), QString()};
inline const Setting<QString> style{QStringLiteral("voiceStyle"), QString()};
} // namespace live_settings
