#pragma once
// The guide's own user settings.
#include "base/foundation/setting.h"

namespace GuideSettings {
// Only the front app and the controls around the screen are read, no windows behind.
inline const Setting<bool> frontOnly{QStringLiteral("guide.frontOnly"), false};
// The id of the model the guide agent runs with (one of Guide::models()).
inline const Setting<QString> model{QStringLiteral("guide.model"), QStringLiteral("haiku-5-5")};
} // namespace GuideSettings
