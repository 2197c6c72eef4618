#pragma once
// The chat applications the paste route knows by bundle identifier: the Claude desktop app and
// the second chat app (shown as "Grok Bot"). An application whose identifier is in either set
// is a chat app.
#include "platform/workspace.h"

#include <QStringList>
#include <optional>

namespace platform {
class Workspace;
}

namespace ChatApps {
inline const QStringList claudeApps{QStringLiteral("com.anthropic.claudefordesktop")};
inline const QStringList grokApps{QStringLiteral("com.anysphere.sand")};
QStringList promptApps();
bool isChatApp(const std::optional<platform::RunningApp>& app);
// The first running application of the set, trying the identifiers in their order.
std::optional<platform::RunningApp> running(const platform::Workspace& workspace, const QStringList& ids);
} // namespace ChatApps
