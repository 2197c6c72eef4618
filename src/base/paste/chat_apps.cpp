#include "base/paste/chat_apps.h"

namespace ChatApps {

namespace {
QStringList chatAppSet(const Setting<QStringList>& setting, const platform::Defaults* defaults)
{
    const QStringList ids = defaults ? setting.get(*defaults) : setting.fallback;
    return ids.isEmpty() ? setting.fallback : ids;
}
} // namespace

QStringList claudeApps(const platform::Defaults* defaults) { return chatAppSet(claudeAppsSetting, defaults); }
QStringList grokApps(const platform::Defaults* defaults) { return chatAppSet(grokAppsSetting, defaults); }
QStringList promptApps(const platform::Defaults* defaults) { return claudeApps(defaults) + grokApps(defaults); }

bool isChatApp(const platform::Defaults* defaults, const std::optional<platform::RunningApp>& app)
{
    return app && app->bundleId && promptApps(defaults).contains(*app->bundleId);
}

bool namedByUser(const platform::Defaults* defaults, const std::optional<platform::RunningApp>& app)
{
    if (!isChatApp(defaults, app))
        return false;
    return !claudeAppsSetting.fallback.contains(*app->bundleId) && !grokAppsSetting.fallback.contains(*app->bundleId);
}

std::optional<platform::RunningApp> running(const platform::Workspace& workspace, const QStringList& ids)
{
    // A process without a window is not the app a person pastes into, whatever id it carries
    // (Chromium's crash handler outlives the browser with the browser's desktop id).
    for (const QString& id : ids)
        for (const platform::RunningApp& app : workspace.runningApps(id))
            if (workspace.showsWindow(app.pid) != std::optional(false))
                return app;
    return std::nullopt;
}

} // namespace ChatApps
