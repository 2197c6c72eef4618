#pragma once
// The paste route over a real X11 desktop, for the tests that deliver into another client:
// its dependencies on the system clock and the main scheduler, and the client brought forward.
#include "base/paste/paste_deps.h"
#include "platform/facilities.h"
#include "support/x11_session.h"

namespace x11test {

// The log is kept in `log`; notices are dropped.
inline PasteDeps routeDeps(platform::Desktop& desktop, platform::Defaults& defaults, QStringList& log)
{
    PasteDeps deps;
    deps.desktop = &desktop;
    deps.defaults = &defaults;
    deps.clock = &foundation::Clock::system();
    deps.scheduler = &foundation::Scheduler::main();
    deps.log = [&log](const QString& line) { log << line; };
    deps.notice = [](const QString&, double) {};
    deps.appName = QStringLiteral("Zephle");
    return deps;
}

// Activates the client's window and waits until it is the frontmost application.
inline bool bringForward(platform::Workspace& ws, qint64 pid)
{
    if (!waitFor([&] { return ws.app(pid).has_value(); }))
        return false;
    ws.activate(*ws.app(pid));
    return waitFor([&] {
        const auto f = ws.frontmost();
        return f && f->pid == pid;
    });
}

} // namespace x11test
