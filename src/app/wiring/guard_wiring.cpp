#include "app/wiring/guard_wiring.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/guard/access.h"
#include "base/guard/install_location.h"
#include "base/guard/permissions.h"
#include "base/guard/prerequisites.h"
#include "base/guard/reset_hint.h"
#include "base/guard/welcome.h"
#include "base/guard/welcome_model.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_setup.h"
#include "base/shell/startup_schedule.h"
#include "gui/guard/reset_hint_view.h"
#include "gui/guard/standing_alerts.h"
#include "gui/guard/welcome_view.h"
#include "gui/guard/welcome_window.h"
#include "platform/bundle.h"
#include "platform/desktop.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#include <QApplication>
#include <QGuiApplication>

namespace wiring {

void installGuard()
{
    // The permissions watcher reads the desktop's privacy, checks again whenever the app becomes
    // active, and starts the highlighter's key watch once it is registered.
    wired::maker<Permissions*>() = [] {
        Permissions::Deps d;
        d.privacy = &platform::Privacy::current();
        d.scheduler = &foundation::Scheduler::main();
        d.highlighter = [] { return Permissions::usedHighlighter(); };
        d.onActivation = [](std::function<void()> fn) {
            // Kept for the life of the process, like the watcher itself.
            if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [fn](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive)
                        fn();
                });
        };
        return new Permissions(std::move(d));
    };
    // The welcome decides over the permissions' watcher and the bundle's version; after it comes
    // the persona's set-up offer.
    wired::maker<Welcome::Env>() = [] {
        Welcome::Env e;
        platform::Desktop& desktop = platform::Desktop::current();
        e.permissions = &Permissions::shared();
        e.defaults = &desktop.standardDefaults();
        e.edition = Flavor::current();
        e.version = desktop.bundle().string(QStringLiteral("CFBundleVersion"));
        e.permissionName = [] { return Access::permissionName(); };
        e.log = [](const QString& line) { Log::line(line); };
        e.offerSetup = [] { MarloSetup::offer(); };
        e.show = [] { Welcome::show(); };
        e.close = [] { Welcome::close(); };
        return e;
    };
    wired::maker<WelcomeModel::Deps>() = [] {
        WelcomeModel::Deps d;
        d.privacy = &platform::Privacy::current();
        d.permissions = &Permissions::shared();
        d.scheduler = &foundation::Scheduler::main();
        return d;
    };
    wired::maker<gui::ResetHintView::Env>() = [] {
        gui::ResetHintView::Env e;
        e.appName = [] { return AppName::shown(); };
        e.command = [] { return Permissions::resetCommand(); };
        e.copy = [](const QString& command) {
            ResetHint::copy(platform::Desktop::current().pasteboards().general(), command);
        };
        e.reopen = [] { Permissions::reopen(); };
        return e;
    };
    wired::maker<gui::WelcomeView::Env>() = [] {
        gui::WelcomeView::Env e;
        e.edition = [] { return Flavor::current(); };
        e.appName = [] { return AppName::shown(); };
        e.persona = [] { return Marlo::name(); };
        e.permissionName = [] { return Access::permissionName(); };
        e.icon = [] { return QApplication::windowIcon(); };
        e.fix = [](Permissions::Which which) { Permissions::shared().fix(which); };
        e.trustCommand = [] { return platform::Privacy::current().trustCommand(); };
        e.reopen = [] { Permissions::reopen(); };
        e.finish = [](bool done) { Welcome::finish(done); };
        const gui::ResetHintView::Env hint = gui::ResetHintView::Env::process();
        e.resetCommand = hint.command;
        e.copy = hint.copy;
        return e;
    };
}

void guardStart(StartupServices& s)
{
    s.prerequisiteCheck = [] {
        // The alert comes first: one of our windows that takes the keyboard while it is up (a
        // later launch's Settings) has the alert brought back in front of it.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::focusWindowChanged, &gui::StandingAlerts::shared(),
                             &gui::StandingAlerts::keepInFront);
        Setup::check();
    };
    s.moveToApplications = [] { MoveToApplications::check(); };
    // Nothing is shown when the move already ended the application.
    s.otherBuildCheck = [] { OtherBuild::check(); };
    s.permissionsWatcher = [] { Permissions::shared(); };
    // The welcome, and the persona's set-up after it, wait for the prerequisite alert's answer.
    s.welcomeOffer = [] { Setup::afterAlert([] { Welcome::offer(); }); };
}

void guardMenus(MenuContext&)
{
    // The welcome opens and closes its one window; while it asks, the dock and the floating
    // icon give way to it as to an alert.
    Welcome::useWindow({[] {
                            WelcomeWindow::show();
                            gui::StandingAlerts::shared().watch(WelcomeWindow::window(),
                                                                gui::StandingAlerts::Kind::asking);
                        },
                        [] { WelcomeWindow::close(); }});
}

} // namespace wiring
