#include "base/paste/paste_deps.h"

#include "base/guard/access.h"
#include "base/shell/app_name.h"
#include "base/shell/edition_features.h"
#include "base/shell/log.h"
#include "base/shell/notice.h"
#include "platform/desktop.h"
#include "platform/os_info.h"

bool PasteDeps::editionAllowsChat() const { return editionAllows(edition, Feature::chat); }

bool PasteDeps::editionAllows(Flavor edition, Feature f) { return editionOffers(edition, f); }

QString PasteDeps::permissionName() const
{
    return Access::permissionNameFor(desktop ? desktop->osInfo().majorVersion() : Access::osMajorVersion());
}

PasteDeps PasteDeps::process()
{
    PasteDeps d;
    d.desktop = &platform::Desktop::current();
    d.defaults = &d.desktop->standardDefaults();
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.log = [](const QString& line) { Log::line(line); };
    d.notice = [](const QString& text, double seconds) { Notice::show(text, seconds); };
    d.noticeGone = [](const QString& text) { Notice::withdraw(text); };
    d.edition = Flavor::current();
    d.appName = AppName::shown();
    d.offload = foundation::poolOffload();
    return d;
}
