/*
 * Settles what a launch shows: offer() gathers the facts and decide() picks between opening the
 * window and going straight to the persona setup offer. If the window opens, that offer waits
 * until finish() has closed it. show() and close() run callbacks stored by useWindow(), and do
 * nothing before it is called.
 */
#include "base/guard/welcome.h"

#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/guard/permissions.h"
#include "base/shell/edition_features.h"
#include "base/shell/marlo_setup.h"
#include "platform/defaults.h"

namespace Welcome {

namespace {
Window& installedWindow()
{
    static Window w;
    return w;
}

const Setting<QString>& later = guard_settings::welcomeLater;
} // namespace

bool laterCovers(const std::optional<QString>& stored, const std::optional<QString>& version)
{
    return version && stored && *stored == *version;
}

QString permissionsLine(const QString& permissionName, bool accessibility, bool screen)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringLiteral("permissions: ") + permissionName + u' ' + onOff(accessibility)
           + QStringLiteral(", screen recording ") + onOff(screen);
}

Decision decide(const Facts& f)
{
    // Only the edition's own set counts; switches and policy play no part at launch.
    if (!editionOffers(f.edition, Feature::capture))
        return {};
    Decision d;
    d.log = true;
    // With screen recording off, a stored "41" hides the window from version "41", but version
    // "42" shows it again.
    d.showWindow = !(f.accessibility && f.screen) && !laterCovers(f.later, f.version);
    return d;
}

Env Env::process() { return wired::make<Env>("Welcome::Env"); }

void offer(const Env& env)
{
    Facts f;
    f.edition = env.edition;
    // Leaving here keeps an edition without capture from reading the permissions or logging them.
    if (!editionOffers(f.edition, Feature::capture)) {
        env.offerSetup();
        return;
    }
    // Refreshes the values the two getters below return, which otherwise date from the last check.
    env.permissions->check();
    f.accessibility = env.permissions->accessibility();
    f.screen = env.permissions->screen();
    f.later = later.stored(*env.defaults);
    f.version = env.version;
    const Decision d = decide(f);
    if (d.log)
        env.log(permissionsLine(env.permissionName(), f.accessibility, f.screen));
    if (d.showWindow)
        env.show();
    else
        env.offerSetup();
}

void offer() { offer(Env::process()); }

void show()
{
    if (const auto& open = installedWindow().show)
        open();
}

void close()
{
    if (const auto& shut = installedWindow().close)
        shut();
}

void finish(bool done, const Env& env)
{
    // When done is true, an earlier "Later" stays stored. Without a version there is nothing to
    // store, so the old entry is removed.
    if (!done) {
        if (env.version)
            later.set(*env.defaults, *env.version);
        else
            env.defaults->remove(later.key);
    }
    env.close();
    env.offerSetup();
}

void finish(bool done) { finish(done, Env::process()); }

void useWindow(Window window) { installedWindow() = std::move(window); }

} // namespace Welcome
