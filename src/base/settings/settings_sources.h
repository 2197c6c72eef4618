#pragma once
// What the settings window reads and changes: the application's own state objects, the shared
// services, the edition and the policy, and the few operations of other windows the panes
// start. The window holds no data of its own; everything here belongs to its owner. The
// application fills it from the process's objects; tests fill it with their own.
#include "base/highlight/capture_diagnostic.h"
#include "base/settings/guide_sees.h"
#include "base/settings/support_pane.h"
#include "base/settings/usps_keys_model.h"
#include "base/shell/flavor.h"
#include "base/shell/menu_feedback.h"

#include <QString>
#include <functional>

class AgentStore;
class Appearance;
class Broker;
class ICloudPair;
class Location;
class MacAccess;
class Telegram;
class TelegramInbox;
class WarmAgent;
class DesktopVoice;
class Expander;
class Features;
class Highlighter;
class LensStore;
class Overlay;
class Permissions;
class VoiceAgent;
class Whisper;
struct Policy;
namespace platform {
class Defaults;
}

struct SettingsSources {
    Flavor edition;
    std::function<QString()> appName;     // AppName.shown
    std::function<QString()> personaName; // Marlo.name
    std::function<bool()> trayThere;      // the desktop has a system tray now; unset: it has
    Features* features = nullptr;
    const Policy* policy = nullptr;
    QString policyFolder; // where an organisation puts its policy file
    platform::Defaults* defaults = nullptr;
    Appearance* appearance = nullptr;

    // The three the application owns; the window opens only when the first two exist.
    Expander* expander = nullptr;
    Overlay* overlay = nullptr;
    Highlighter* highlighter = nullptr;

    AgentStore* agents = nullptr; // refreshed after a clock or labs change; the snippet choice
    Permissions* permissions = nullptr;
    DesktopVoice* voice = nullptr;
    Whisper* whisper = nullptr;
    VoiceAgent* voiceAgent = nullptr;
    QString dataHome; // where the neural voice models lie

    // Operations of other windows and of the desktop.
    std::function<void()> refreshAccess; // the calendar and Mail state, each time the window shows
    std::function<void()> openWelcome;
    std::function<void()> revealLog;
    std::function<void(const LensStore&)> openSnippets;
    // Asks the desktop for accessibility trust, showing its prompt; the answer as it stands.
    std::function<bool()> askTrust;
    // The command that switches the desktop's accessibility on, where no system pane can be
    // opened for it (Linux); none elsewhere.
    std::function<std::optional<QString>()> trustCommand;
    // Puts the built-in snippets back, asking before it replaces changed ones.
    std::function<void(const LensStore&)> restoreSnippets;
    // The troubleshooting section's state and actions; without them the section is left out.
    std::function<CaptureDiagnostic::Deps()> diagnostic;
    std::function<void(const QString&)> copyText;
    std::function<void()> reopenApp;
    // Asks for screen recording itself (never another permission first); the access as it
    // stands afterwards.
    std::function<bool()> askScreen;
    // Whether permissions are granted in the desktop's settings panes (not on Linux).
    bool settingsPanes = true;
    // A Wayland session: no app is given the keys typed in other apps.
    bool wayland = false;
    // Where the desktop binds no shortcuts for apps either (no GlobalShortcuts portal), why;
    // empty where it does or where the app watches the keys itself. And the command a shortcut
    // of the desktop's own runs to send a line to the running app.
    std::function<QString()> shortcutsMissing;
    std::function<QString(const QByteArray& line)> shortcutCommand;

    // Magic and Enhance: the warm processes a model pick prepares anew, and the log line.
    WarmAgent* guideWarm = nullptr;
    WarmAgent* enhanceWarm = nullptr;
    std::function<void(const QString&)> log;
    // Guide me: what the live view reads, and the guide's rings drawn again in a new look
    // (nothing while no rings are shown).
    GuideSees::Deps guideSees;
    std::function<void()> ringsChanged;
    // Assistant.
    Telegram* telegram = nullptr;
    TelegramInbox* inbox = nullptr;
    Broker* broker = nullptr;
    ICloudPair* icloud = nullptr;
    std::function<void(const QString&)> renamePersona;
    std::function<void()> openSetup;
    std::function<void()> openPairing;
    // A question with its first button as the default; true when that button ended it. A modal
    // alert when empty.
    std::function<bool(const QString& question, const QString& info, const QString& go)> confirm;
    // Packages: how the engine is reached.
    UspsKeysModel::Deps usps;
    // Location and Chief of Staff.
    Location* location = nullptr;
    MacAccess* macAccess = nullptr;
    // Support: the maker's links, the version and system, the permissions as they stand, and
    // the desktop's opener.
    Maker maker;
    std::function<Feedback::About()> about;
    std::function<SupportPane::Access()> access;
    std::function<bool(const QUrl&)> openUrl;
    foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
};
