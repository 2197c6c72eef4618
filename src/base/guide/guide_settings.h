#pragma once
// The guide's own user settings.
#include "base/foundation/setting.h"

namespace GuideSettings {
// Only the front app and the controls around the screen are read, no windows behind.
inline const Setting<bool> frontOnly{QStringLiteral("guide.frontOnly"), false};
// Exactly "circle" draws ellipses; anything else ("box") rounded rectangles.
inline const Setting<QString> ringShape{QStringLiteral("guide.ringShape"), QStringLiteral("box")};
// A key of the ring colour table; one the table lacks draws red.
inline const Setting<QString> ringColor{QStringLiteral("guide.ringColor"), QStringLiteral("red")};
// Rings the user acts on pulse.
inline const Setting<bool> blink{QStringLiteral("guide.blink"), true};
// The bubble's top-left corner where the user last dropped it, as "{x, y}".
inline const Setting<QString> panelTop{QStringLiteral("guide.panelTop"), QString()};
} // namespace GuideSettings
