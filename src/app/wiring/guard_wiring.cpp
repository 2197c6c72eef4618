#include "app/wiring/guard_wiring.h"

#include "base/guard/install_location.h"
#include "base/guard/permissions.h"
#include "base/guard/prerequisites.h"
#include "base/guard/welcome.h"
#include "base/shell/startup_schedule.h"
#include "gui/guard/welcome_window.h"

namespace wiring {

void guardStart(StartupServices& s)
{
    s.prerequisiteCheck = [] { Setup::check(); };
    s.moveToApplications = [] { MoveToApplications::check(); };
    // Nothing is shown when the move already ended the application.
    s.otherBuildCheck = [] { OtherBuild::check(); };
    s.permissionsWatcher = [] { Permissions::shared(); };
    // The welcome, and the persona's set-up after it, wait for the prerequisite alert's answer.
    s.welcomeOffer = [] { Setup::afterAlert([] { Welcome::offer(); }); };
}

void guardMenus(MenuContext&) { WelcomeWindow::install(); }

} // namespace wiring
