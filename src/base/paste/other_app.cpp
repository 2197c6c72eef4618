/*
 * Remembers the last activated application whose pid is not this process's. start() seeds it from
 * the app in front, or from the window stack when that is this process, and the workspace's
 * activation signal keeps it current.
 */
#include "base/paste/other_app.h"

#include "base/foundation/wired.h"

#include "platform/desktop.h"
#include "platform/windows.h"

OtherApp::OtherApp(platform::Workspace& workspace, platform::WindowList& windows, QObject* parent)
    : QObject(parent), workspace_(workspace), windows_(windows)
{
}

OtherApp& OtherApp::shared()
{
    static OtherApp* app = wired::make<OtherApp*>("OtherApp");
    return *app;
}

bool OtherApp::isSelf(const platform::RunningApp& app) const
{
    const auto me = workspace_.self();
    return me && me->pid == app.pid;
}

void OtherApp::start()
{
    const auto front = workspace_.frontmost();
    last_ = front && !isSelf(*front) ? front : topWindowApp();
    // A later call has re-read the app above and stops here, so the signal is connected once.
    if (following_)
        return;
    following_ = true;
    connect(&workspace_, &platform::Workspace::didActivateApplication, this, [this](const platform::RunningApp& app) {
        if (!isSelf(app))
            last_ = app;
    });
}

std::optional<platform::RunningApp> OtherApp::topWindowApp() const
{
    const auto me = workspace_.self();
    // 0 stands for an unknown own pid and excludes nothing more, since ownerless windows are
    // skipped anyway.
    const qint64 own = me ? me->pid : 0;
    for (const platform::WindowInfo& w : windows_.onScreenWindows(true)) {
        if (w.layer != 0 || w.ownerPid == 0 || w.ownerPid == own)
            continue;
        const auto app = workspace_.app(w.ownerPid);
        if (app && app->policy == platform::ActivationPolicy::regular)
            return app;
    }
    return std::nullopt;
}
