#pragma once
// The history window's user settings.
#include "base/foundation/setting.h"

namespace history_settings {
inline const Setting<QStringList> collapsed{QStringLiteral("history.collapsed")};
inline const Setting<QString> status{QStringLiteral("history.status"), QStringLiteral("active")};
inline const Setting<bool> notInApp{QStringLiteral("history.notInApp"), false};
inline const Setting<QString> group{QStringLiteral("history.group"), QStringLiteral("app")};
inline const Setting<QString> sort{QStringLiteral("history.sort"), QStringLiteral("app")};
// The grouping and order kept for the per-app view; removed when they match the shared ones.
inline const Setting<QString> appGroup{QStringLiteral("history.appGroup")};
inline const Setting<QString> appSort{QStringLiteral("history.appSort")};
// The window opens with the sessions column.
inline const Setting<bool> sessionsOpen{QStringLiteral("history.sessionsOpen"), true};
// The developer tools in a session's menu.
inline const Setting<bool> devTools{QStringLiteral("dev.tools"), false};
} // namespace history_settings
