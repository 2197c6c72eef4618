#pragma once
// The screenshot highlighter's user settings: the capture's mode, what follows a capture, the
// chord and the pen.
#include "base/foundation/setting.h"

namespace highlight_settings {

inline const Setting<QString> captureMode{QStringLiteral("captureMode"), QStringLiteral("area")};
inline const Setting<bool> askAfterCapture{QStringLiteral("askAfterCapture"), false};
inline const Setting<bool> askWithVoice{QStringLiteral("askWithVoice"), false};
// The chord's modifier flags; ⌃⌥ unless chosen.
inline constexpr quint64 defaultTriggerKeys = 0xC0000;
inline const Setting<qint64> triggerKeys{QStringLiteral("highlight.keys"), qint64(defaultTriggerKeys)};
inline const Setting<bool> finishOnKeys{QStringLiteral("highlight.finishOnKeys"), false};
inline const Setting<bool> circleAsk{QStringLiteral("labs.circleAsk"), false};
inline const Setting<QString> penWidth{QStringLiteral("highlight.penWidth"), QStringLiteral("medium")};
inline const Setting<QString> penColor{QStringLiteral("highlight.penColor"), QStringLiteral("pink")};

} // namespace highlight_settings
