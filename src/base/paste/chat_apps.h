#pragma once
// The chat applications the paste route knows by identifier: the Claude desktop app and the
// second chat app (shown as "Grok Bot"). An application whose identifier is in either set is a
// chat app. Each set is a setting, so a user can point delivery at the chat app they run (on
// Linux the identifier is the app's desktop-file id); the code's own ids stand in when unset.
#include "base/foundation/setting.h"
#include "base/paste/paste_settings.h"
#include "platform/workspace.h"

#include <QStringList>
#include <optional>

namespace platform {
class Defaults;
class Workspace;
} // namespace platform

namespace ChatApps {
inline const Setting<QStringList>& claudeAppsSetting = paste_settings::claudeApps;
inline const Setting<QStringList>& grokAppsSetting = paste_settings::secondApps;
// The sets as the defaults hold them; an empty or unset one (or no defaults) is the code's own.
QStringList claudeApps(const platform::Defaults* defaults);
QStringList grokApps(const platform::Defaults* defaults);
QStringList promptApps(const platform::Defaults* defaults);
bool isChatApp(const platform::Defaults* defaults, const std::optional<platform::RunningApp>& app);
// A chat app the user named in the settings, not the code's own Claude app or second chat app:
// its message box is found by the desktop's own rule for such apps (MessageBoxFinder).
bool namedByUser(const platform::Defaults* defaults, const std::optional<platform::RunningApp>& app);
// The first running application of the set that shows a window where the desktop can tell,
// trying the identifiers in their order.
std::optional<platform::RunningApp> running(const platform::Workspace& workspace, const QStringList& ids);
} // namespace ChatApps
