#pragma once
// The menu-bar application: its initialiser, its long-lived state, the tray, and the one-time
// deferred start-up schedule with the developer launch flags.
#include "app/later_launch.h"
#include "app/reopen_channel.h"
#include "base/devmodes/dev_mode_table.h"
#include "base/shell/startup_schedule.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace gui {
class ShellMenus;
}

// The hooks of the services that exist in this build (the rest stay empty).
StartupServices startupHooks();
// The menus' context with the operations this build has.
struct MenuContext;
MenuContext menuHooks();
// What each mode and flag runs in this build.
devmodes::DevModeTable devModeEntries();

class ZephleApp : public QObject {
    Q_OBJECT
public:
    // Builds the application and runs its event loop; returns the process status. `handed`: what
    // the launch did when it asked a running copy before the application object was made.
    static int main(const QStringList& args, const devmodes::DevModeTable& table, devmodes::ProcessControl& io,
                    const std::optional<LaterLaunch::Outcome>& handed = std::nullopt);

    // `besideRunningCopy`: another copy of this build runs and has taken what opens windows;
    // this process only runs the command line's checks, without the start-up's steps, the
    // state objects or a tray item of its own.
    ZephleApp(QStringList args, StartupServices services, const devmodes::DevModeTable& table,
              devmodes::ProcessControl& io, bool besideRunningCopy = false);
    ~ZephleApp() override;

    // Runs the initialiser; a status when a self-test ran and the process is to end with it.
    std::optional<int> init();
    // Reading it the first time schedules the deferred start-up and the developer flags.
    void launchFlags();
    // The state objects and the scenes (tray, menus), once the initialiser has returned.
    void buildScenes();
    // A second launch or a click on the tray icon.
    void reopen();
    // A later launch's arguments: acts at once on the flags that open something, and tells for
    // each whether this build has it.
    QList<ReopenChannel::Answer> open(const QStringList& args);

private:
    QStringList args_;
    StartupServices services_;
    const devmodes::DevModeTable& table_;
    devmodes::ProcessControl& io_;
    StartupSchedule schedule_;
    gui::ShellMenus* menus_ = nullptr;
    bool beside_ = false;
};
