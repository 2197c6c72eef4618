/*
 * Recognises chat applications by exact bundle identifier and finds a running one; an application
 * without an identifier never counts, and with several running the earlier identifier wins.
 */
#include "base/chat_bridge/chat_apps.h"

namespace ChatApps {

QStringList promptApps() { return claudeApps + grokApps; }

bool isChatApp(const std::optional<platform::RunningApp>& app)
{
    return app && app->bundleId && promptApps().contains(*app->bundleId);
}

std::optional<platform::RunningApp> running(const platform::Workspace& workspace, const QStringList& ids)
{
    for (const QString& id : ids) {
        const QList<platform::RunningApp> apps = workspace.runningApps(id);
        if (!apps.isEmpty())
            return apps.first();
    }
    return std::nullopt;
}

} // namespace ChatApps
