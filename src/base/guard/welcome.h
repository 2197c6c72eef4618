#pragma once
// The first-run welcome: shortly after every launch it decides whether the invitation to switch
// on accessibility and screen recording is due, opens the one Welcome window when it is, and
// otherwise hands over to the persona setup offer at once. Finishing the window remembers a
// "Later" for the running build and makes the same offer. Main thread.
#include "base/guard/guard_settings.h"
#include "base/shell/flavor.h"

#include <QString>
#include <functional>
#include <optional>

class Permissions;
namespace platform {
class Defaults;
}

namespace Welcome {

// The build version for which the user chose "Later".
inline const QString& laterKey = guard_settings::welcomeLater.key;

// What a launch does.
struct Decision {
    bool log = false;        // the permissions line is written
    bool showWindow = false; // otherwise the persona setup offer is made at once
    bool operator==(const Decision&) const = default;
};

struct Facts {
    Flavor edition;
    bool accessibility = false;
    bool screen = false;
    std::optional<QString> later;   // "welcome.later" when stored as a text
    std::optional<QString> version; // the running build's "CFBundleVersion" when it is a text
};

Decision decide(const Facts& facts);
// Whether a stored "Later" still covers the running build. A build that carries no version is
// never covered: a "Later" there would otherwise hide the welcome from it for good.
bool laterCovers(const std::optional<QString>& later, const std::optional<QString>& version);
// "permissions: Accessibility on, screen recording off".
QString permissionsLine(const QString& permissionName, bool accessibility, bool screen);

// What the welcome reaches; process() gives the running app's, as src/app/wiring/guard_wiring.cpp
// makes it.
struct Env {
    Permissions* permissions = nullptr;
    platform::Defaults* defaults = nullptr;
    Flavor edition;
    std::optional<QString> version;
    std::function<QString()> permissionName;
    std::function<void(const QString&)> log;
    std::function<void()> offerSetup; // the persona setup offer
    std::function<void()> show;       // opens the one window, or raises it
    std::function<void()> close;      // closes it when it exists (the window object stays)
    static Env process();
};

// The launch decision (the start-up schedule's welcome step).
void offer();
void offer(const Env& env);
// Opens the window, or brings it to the front; ignores the edition, the permissions and any
// stored "Later" (the Highlight menu's entry, the settings).
void show();
// Closes the window when it exists (the window object stays).
void close();
// The window's finishing button, with whether both permissions were on at the click.
void finish(bool done);
void finish(bool done, const Env& env);

// How the window is opened and closed, installed by its view when the application starts.
struct Window {
    std::function<void()> show;
    std::function<void()> close;
};
void useWindow(Window window);

} // namespace Welcome
