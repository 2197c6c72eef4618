#pragma once
// The agents window's remembered choices: the chart, the status filter and the hidden rows.
#include "base/foundation/setting.h"

namespace agent_window_settings {
inline const Setting<bool> chart{QStringLiteral("hub.chart"), false};
inline const Setting<QString> status{QStringLiteral("hub.status"), QStringLiteral("active")};
// A list holding anything but texts counts as unset.
inline const Setting<QStringList> hidden{QStringLiteral("hub.hidden")};
} // namespace agent_window_settings
