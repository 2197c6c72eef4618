/*
 * Installs the makers for the live status card and its window, whose session list is fetched by a
 * short-lived history model.
 */
#include "app/wiring/status_wiring.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/history/history_model.h"
#include "base/status/status_model.h"
#include "gui/status/status_window.h"

#include <memory>

namespace wiring {

void installStatus()
{
    wired::maker<StatusModel::Deps>() = [] {
        StatusModel::Deps d;
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.offload = foundation::poolOffload();
        return d;
    };
    wired::maker<StatusWindow::Env>() = [] {
        StatusWindow::Env env;
        env.model = StatusModel::Deps::process();
        env.sessions = [](QObject* context, std::function<void(const QList<StatusSession>&)> done) {
            // The sessions come from the engine's history list, read afresh at each opening.
            auto* history = new HistoryModel(HistoryModel::Deps::process(), context);
            // Set once a load is seen running. A change with loading() true sets it, and the next
            // with loading() false answers; a change before any load is ignored.
            auto asked = std::make_shared<bool>(false);
            QObject::connect(history, &HistoryModel::changed, history, [history, asked, done = std::move(done)] {
                if (history->loading()) {
                    *asked = true;
                    return;
                }
                if (!*asked)
                    return;
                *asked = false;
                // The flag is already cleared, so a change raised while done runs cannot answer
                // twice.
                done(StatusSession::newest(history->sessions(), StatusWindow::offered));
                // Deferred because this runs inside the model's own signal.
                history->deleteLater();
            });
            // Called after connecting, so the change that marks the load's start is not missed.
            history->load();
        };
        return env;
    };
}

} // namespace wiring
