#pragma once
// What the dock's views read and call: the agent store, the snippet library, the highlighter
// and the permission watcher, the later features' owners, the settings, the feature gate and
// the actions of the other windows. Empty members leave out what needs them; process() is the
// running application's.
#include "base/commands/commands_model.h"
#include "base/dock/session_tile.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"
#include "base/snippets/lens_store.h"

#include <QString>
#include <functional>
#include <optional>

class AgentStore;
class DockOwners;
class Highlighter;
class Permissions;
struct Agent;
namespace foundation {
class Scheduler;
}
namespace platform {
class Defaults;
}

namespace gui {

struct DockSources {
    AgentStore* store = nullptr;
    std::optional<LensStore> lenses;
    Highlighter* highlighter = nullptr;
    Permissions* permissions = nullptr;
    DockOwners* owners = nullptr;
    platform::Defaults* defaults = nullptr;
    foundation::Scheduler* scheduler = nullptr;
    Flavor edition;
    std::function<bool(Feature)> featureOn;
    // ZEPHLE_TILES as the process has it; none when unset.
    std::function<std::optional<QString>()> tilesVariable;
    // Presses a Claude menu item by its title: under way, or why not.
    SessionNote::Press pressMenu;
    std::function<void()> beep;
    // A short notice on screen, in this desktop's words.
    std::function<void(const QString&)> notice;
    // Delivers a text into the chat app.
    std::function<void(const QString&)> paste;
    // The agents window at an agent, or closed when it already shows it; and only shown.
    std::function<void(const Agent&)> toggleAgent;
    std::function<void(const Agent&)> showAgent;
    // Brings this application forward.
    std::function<void()> activate;
    // The assistant persona's name, and the accessibility permission's.
    std::function<QString()> persona;
    std::function<QString()> permissionName;
    // Relaunches the application so a permission just granted counts.
    std::function<void()> reopen;

    bool on(Feature f) const { return featureOn && featureOn(f); }

    // The running app's, as src/app/wiring/dock_wiring.cpp makes them.
    static DockSources process();
    // The session tiles' press: the chat app's menu item through the Claude commands, read over
    // `deps` made at each press; why not, in words, when it does not go.
    static SessionNote::Press menuPress(std::function<CommandsModel::Deps()> deps);
    // The process's notice, in this desktop's words.
    static void showNotice(const QString& text);
};

} // namespace gui
