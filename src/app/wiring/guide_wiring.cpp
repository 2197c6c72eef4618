#include "app/wiring/guide_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/foundation/wired.h"
#include "base/guide/checks/check_run.h"
#include "base/highlight/highlighter.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"
#include "gui/guard/standing_alerts.h"
#include "gui/guide/guide_host.h"
#include "platform/desktop.h"

#include <QDateTime>
#include <QThread>

namespace wiring {

void installGuide()
{
    // The checks' runs wait in place for the engine of Zephle's data home.
    wired::maker<Guide::CheckRun::Deps>() = [] {
        Guide::CheckRun::Deps d;
        d.engine.engine = [] { return Zephle::program(); };
        d.engine.environment = [] { return Zephle::engineEnv(); };
        d.home = Zephle::home();
        d.sleep = [](qint64 ms) { QThread::msleep(ms); };
        d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
        return d;
    };
    // The guide's host over the installed desktop: a question is spoken when the highlighter
    // asks with the voice, and answers are read aloud by the voice.
    wired::maker<GuideHost::Deps>() = [] {
        GuideHost::Deps d;
        d.desktop = &platform::Desktop::current();
        d.askWithVoice = [] {
            const Highlighter* h = Highlighter::shared();
            return h && h->askWithVoice();
        };
        d.speak = [](const QString& text, const QString& id) {
            if (Voice* voice = Voice::shared())
                voice->speak(text, id);
        };
        return d;
    };
}

void guideStart(StartupServices& s)
{
    // The guide's watch of the app in front before ours, for the life of the process.
    s.guideWatcher = [] {
        // Its card floats over every window: it stands clear of an alert of ours that is up.
        GuideHost& host = GuideHost::shared();
        QObject::connect(&gui::StandingAlerts::shared(), &gui::StandingAlerts::framesChanged, &host,
                         &GuideHost::clearOf);
        host.clearOf(gui::StandingAlerts::shared().frames());
    };
}

void guideMenus(MenuContext& ctx)
{
    ctx.services.guideStart = [] { GuideHost::shared().open(); };
    DockOwners::shared().setGuide([] { GuideHost::shared().open(); });
}

} // namespace wiring
