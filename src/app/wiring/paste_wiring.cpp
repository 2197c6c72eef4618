#include "app/wiring/paste_wiring.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/foundation/wired.h"
#include "base/paste/other_app.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paste_outlets.h"
#include "base/paste/paster.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/notice.h"
#include "platform/desktop.h"
#include "platform/windows.h"

namespace wiring {

void installPaste()
{
    // The app a person was in before this one, followed through the desktop's workspace and
    // windows.
    wired::maker<OtherApp*>() = [] {
        platform::Desktop& d = platform::Desktop::current();
        return new OtherApp(d.workspace(), d.windowList());
    };
    // Every part of the route, and whatever reaches other apps the way it does, works on the
    // installed desktop and reports through the log and the notice.
    wired::maker<PasteDeps>() = [] {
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
    };
    Paster::assembly() = [] {
        Paster::Hooks hooks;
        hooks.attachToChat = [](const QByteArray& png) {
            // Only the assistant's own chat takes a screenshot: with no agent named "chat" the
            // picture would land with an unrelated agent.
            AgentStore& store = AgentStore::shared();
            if (!store.chatAgent())
                return false;
            store.attach(png);
            return true;
        };
        return new Paster(PasteDeps::process(), &OtherApp::shared(), std::move(hooks));
    };
    // The report card's "Paste into Claude" goes the paste route's one way; the route is made
    // at its first use.
    PasteOutlets::install(ReportOutlets::shared(), []() -> Paster& { return Paster::shared(); });
}

void pasteMenus(MenuContext& ctx)
{
    ctx.services.otherAppStart = [] { OtherApp::shared().start(); };
}

} // namespace wiring
