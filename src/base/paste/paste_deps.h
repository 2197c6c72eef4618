#pragma once
// What every part of the paste route is built with: the desktop it reaches other applications
// through, the application's settings, time, and the log and notice it reports through. The
// running app's wiring fills it from the installed desktop; tests fill it from a simulated one.
#include "base/foundation/clock.h"
#include "base/foundation/offload.h"
#include "base/shell/flavor.h"

#include <QString>
#include <functional>

namespace platform {
class Defaults;
class Desktop;
} // namespace platform

struct PasteDeps {
    platform::Desktop* desktop = nullptr;
    platform::Defaults* defaults = nullptr;
    foundation::Clock* clock = nullptr;
    foundation::Scheduler* scheduler = nullptr;
    std::function<void(const QString&)> log;
    std::function<void(const QString& text, double seconds)> notice;
    // Takes back a notice shown through `notice` that no longer holds, while it still shows.
    std::function<void(const QString& text)> noticeGone;
    Flavor edition;
    // The application's display name, as messages show it.
    QString appName;
    // Where the search for a chat app's message box runs: a worker with its own accessibility
    // bus connection in the process, so a large window does not hold back the person's clicks
    // and keys; unset (tests on the simulated desktop), it runs in place.
    foundation::Offload offload;

    // Whether the edition allows the assistant's own chat: the full edition, or one whose fixed
    // set holds it (the user's switch is not asked).
    bool editionAllowsChat() const;
    // Whether an edition has a feature at all: the full edition has every one, the others
    // their fixed sets.
    static bool editionAllows(Flavor edition, Feature f);
    // "Device Control and Data Access" from system 27 on, else "Accessibility", by the desktop's
    // reported major version.
    QString permissionName() const;
    void say(const QString& line) const
    {
        if (log)
            log(line);
    }

    // The running app's (the installed desktop, its standard defaults, the system clock, the
    // main scheduler, Log::line, Notice::show and withdraw, the running edition and AppName::shown), as
    // src/app/wiring/paste_wiring.cpp makes them.
    static PasteDeps process();
};
