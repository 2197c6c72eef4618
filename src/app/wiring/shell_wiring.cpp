#include "app/wiring/shell_wiring.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/mac_access.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/policy.h"
#include "base/shell/private_home.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include "gui/shell/marlo_window.h"
#include "platform/desktop.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace wiring {

namespace {

// Runs `work` once, a little after the first of the app's windows is shown (the start's own
// reads go on for a moment after it), or after a few seconds when none is: work that can wait
// leaves the first start to the window.
class AfterFirstWindow : public QObject {
public:
    explicit AfterFirstWindow(std::function<void()> work) : work_(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !shown_)
            if (auto* w = qobject_cast<QWindow*>(watched); w && w->isExposed()) {
                shown_ = true;
                QTimer::singleShot(kAfterShownMs, this, [this] { fire(); });
            }
        return false;
    }

private:
    static constexpr int kAfterShownMs = 1500;
    static constexpr int kLatestMs = 6000;
    void fire()
    {
        if (!work_)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        std::exchange(work_, {})();
        deleteLater();
    }
    std::function<void()> work_;
    bool shown_ = false;
};

} // namespace

void installShell()
{
    // A maker nothing installed is named in the app's log before the process stops.
    wired::log() = [](const QString& line) { Log::line(line); };
    wired::maker<Features*>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        return new Features({Flavor::current(), &Policy::shared(), &desktop.standardDefaults(), &desktop.workspace()});
    };
    wired::maker<Location::Deps>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        Location::Deps d;
        d.geo = &desktop.geo();
        d.privacy = &desktop.privacy();
        d.defaults = &desktop.standardDefaults();
        d.clock = &foundation::Clock::system();
        d.file = Zephle::home() + QStringLiteral("/location.json");
        d.featureOn = [] { return Features::on(Feature::location); };
        d.appName = [] { return AppName::shown(); };
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
    wired::maker<MacAccess::Deps>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        MacAccess::Deps d;
        d.calendar = &desktop.calendar();
        d.scripts = &desktop.scripts();
        d.privacy = &desktop.privacy();
        d.appName = [] { return AppName::shown(); };
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
    // The persona's window: its name, looks and picture in the installed desktop's settings.
    wired::maker<gui::MarloPage::Env>() = [] {
        gui::MarloPage::Env e;
        e.defaults = &platform::Desktop::current().standardDefaults();
        e.rename = [](const QString& name) { Marlo::rename(name); };
        e.now = [] { return foundation::Clock::system().nowSeconds(); };
        e.avatarFile = Marlo::avatarFile();
        return e;
    };
}

void shellStart(StartupServices& s)
{
    s.moveHome = [] {
        Zephle::moveHome();
        // A home made now is made private at once. One that exists and was never made private
        // (after the move, what it copied in keeps the old home's modes) is walked on a worker
        // once the first window is up: a big home's walk held the first start for most of a
        // second. The sweep of interrupted writes walks the home too, so it waits as well.
        const bool walk = QFileInfo(Zephle::home()).isDir() && !Zephle::homeIsPrivate(Zephle::home());
        if (!walk)
            Zephle::makeHomePrivate();
        const auto later = [walk] {
            QThreadPool::globalInstance()->start([walk] {
                if (walk)
                    Zephle::makeHomePrivate();
                Zephle::sweepInterruptedWrites();
            });
        };
        if (QCoreApplication::instance())
            new AfterFirstWindow(later);
        else
            later();
    };
    s.migrateSettings = [] {
        Flavor::migrateSettings();
        // The gate's first use logs the policy line, on every start, once settings are in place.
        Features::shared();
    };
    // The location feature is withheld in every edition, so this one never writes its file;
    // it still publishes the platform's authorisation for the settings.
    s.location = [] { Location::shared(); };
}

} // namespace wiring
