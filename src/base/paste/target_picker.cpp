/*
 * Settles which running app a delivery goes to, gets it to the front and reports it through a
 * callback. pick() either hands over the app already in front or activates another one and leaves
 * the rest to waitUntilFront(), which reschedules itself until that app is frontmost or the time
 * is up. Both ways end in a scheduled call of the callback, and an empty answer means there is no
 * app to paste into.
 */
#include "base/paste/target_picker.h"

#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "platform/desktop.h"

#include <cmath>

using platform::RunningApp;

std::optional<RunningApp> TargetPicker::claudeApp() const
{
    return ChatApps::running(deps_.desktop->workspace(), ChatApps::claudeApps(deps_.defaults));
}

std::optional<RunningApp> TargetPicker::targetApp(PasteTarget target) const
{
    if (target == PasteTarget::claude)
        return claudeApp();
    if (target == PasteTarget::grok)
        return ChatApps::running(deps_.desktop->workspace(), ChatApps::grokApps(deps_.defaults));
    return std::nullopt;
}

QString TargetPicker::appName(PasteTarget target) const
{
    if (target != PasteTarget::claude && target != PasteTarget::grok)
        return PasteTargets::chatAppName(target);
    const std::optional<RunningApp> app = targetApp(target);
    const QStringList ids
        = target == PasteTarget::claude ? ChatApps::claudeApps(deps_.defaults) : ChatApps::grokApps(deps_.defaults);
    // The running app's id goes before the first configured one, so with several ids set the name
    // is that of the app found running.
    const QString id = app && app->bundleId ? *app->bundleId : ids.value(0);
    const QStringList own
        = target == PasteTarget::claude ? ChatApps::claudeAppsSetting.fallback : ChatApps::grokAppsSetting.fallback;
    if (id.isEmpty() || own.contains(id))
        return PasteTargets::chatAppName(target);
    // Named as its desktop file names it; an id the desktop has no file for keeps the role's name.
    const std::optional<QString> name = deps_.desktop->workspace().applicationName(id);
    return name && !name->isEmpty() ? *name : PasteTargets::chatAppName(target);
}

void TargetPicker::pick(PasteTarget target, double pause, Done done)
{
    platform::Workspace& ws = deps_.desktop->workspace();
    const std::optional<RunningApp> front = ws.frontmost();
    foundation::Scheduler& scheduler = *deps_.scheduler;
    const auto now = [&](std::optional<RunningApp> app) { scheduler.after(0, [done, app] { done(app); }); };
    if (target == PasteTarget::claude || target == PasteTarget::grok) {
        const QString name = appName(target);
        const QStringList set
            = target == PasteTarget::claude ? ChatApps::claudeApps(deps_.defaults) : ChatApps::grokApps(deps_.defaults);
        // Whichever app of the set is in front will do, even if targetApp() would choose another;
        // it needs no pause, as it was not just brought forward.
        if (front && set.contains(front->bundleId.value_or(QString())))
            return now(front);
        const std::optional<RunningApp> app = targetApp(target);
        if (!app) {
            deps_.say(name + QStringLiteral(" not running, nothing pasted"));
            return now(std::nullopt);
        }
        deps_.say(QStringLiteral("bringing %1 forward (front was %2)")
                      .arg(name, front ? front->bundleId.value_or(QStringLiteral("?")) : QStringLiteral("?")));
        if (!app->bundlePath.isEmpty())
            ws.openApplication(app->bundlePath, true);
        else
            ws.activate(*app);
        return waitUntilFront(*app, deps_.clock->nowMs(), pause, std::move(done));
    }
    const std::optional<RunningApp> me = ws.self();
    // With neither app known, this process counts as the one in front. With only the front app
    // unknown it does not, and no app is handed over.
    const bool selfInFront = (front && me && front->pid == me->pid) || (!front && !me);
    if (selfInFront && otherApp_) {
        const std::optional<RunningApp>& last = otherApp_->last();
        // A last app that has quit is passed over, and the app in front is handed over instead,
        // even when that is this process.
        if (last && !ws.terminated(*last)) {
            ws.activate(*last);
            return waitUntilFront(*last, deps_.clock->nowMs(), pause, std::move(done));
        }
    }
    now(front);
}

void TargetPicker::waitUntilFront(const RunningApp& app, qint64 sinceMs, double pause, Done done)
{
    const double elapsed = (deps_.clock->nowMs() - sinceMs) / 1000.0;
    const std::optional<RunningApp> front = deps_.desktop->workspace().frontmost();
    if ((front && front->pid == app.pid) || elapsed > giveUpSeconds) {
        const QString name = app.localizedName.value_or(QStringLiteral("the app"));
        deps_.say(name + u' '
                  + (elapsed > giveUpSeconds ? QStringLiteral("still not in front after 2 s, pasting anyway")
                                             : QStringLiteral("in front after %1ms").arg(qint64(elapsed * 1000))));
        // The pause follows a timeout too; 0.15 s becomes 150 ms.
        deps_.scheduler->after(qint64(std::llround(pause * 1000)), [done, app] { done(app); });
        return;
    }
    // `sinceMs` is passed on unchanged, so the limit counts from the activation and not from each
    // poll. The lambda holds `this`, so the picker must outlive the wait.
    deps_.scheduler->after(pollMs, [this, app, sinceMs, pause, done] { waitUntilFront(app, sinceMs, pause, done); });
}
