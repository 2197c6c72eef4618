#pragma once
// The snippets' user settings.
#include "base/foundation/setting.h"

namespace snippets_settings {
// The names of the snippet sets switched off.
inline const Setting<QStringList> offSets{QStringLiteral("lens.sets.off")};
} // namespace snippets_settings
