#pragma once
// The one aggregate of desktop services. main() builds it once from the environment and
// installs it; every service reaches the desktop through it, and tests install their own.
//
// Each facility has its own header (platform/<facility>.h); include the ones you call.
#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/workspace.h"
#include <QHash>
#include <QMutex>
#include <memory>

namespace platform {

class Accessibility;
class Calendar;
class Capture;
class Dialogs;
class Geo;
class Hotkeys;
class Keys;
class Monitors;
class NetInfo;
class Opener;
class OsInfo;
class OwnWindows;
class Pasteboards;
class Power;
class Privacy;
class RecordStore;
class Screens;
class Scripts;
class Sounds;
class WindowList;

namespace sim {
class SimDesktop;
}

// Every facility of a desktop. A facility left empty is the Linux one, made on first use.
struct DesktopServices {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Processes> processes;
    std::shared_ptr<Privacy> privacy;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<OwnWindows> ownWindows;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<Pasteboards> pasteboards;
    std::shared_ptr<Keys> keys;
    std::shared_ptr<Monitors> monitors;
    std::shared_ptr<Hotkeys> hotkeys;
    std::shared_ptr<Capture> capture;
    std::shared_ptr<Power> power;
    std::shared_ptr<Geo> geo;
    std::shared_ptr<Calendar> calendar;
    std::shared_ptr<Scripts> scripts;
    std::shared_ptr<RecordStore> records;
    std::shared_ptr<Opener> opener;
    std::shared_ptr<Sounds> sounds;
    std::shared_ptr<OsInfo> osInfo;
    std::shared_ptr<NetInfo> netInfo;

    // This session's desktop: X11's services where there is an X server (XWayland's too); the
    // workspace is KWin's own on a KDE Wayland session (XWayland knows no front Wayland app),
    // the X server's elsewhere, and "nothing" without either.
    static DesktopServices linuxSession();
};

class Desktop {
public:
    Desktop(Bundle bundle, Folders folders, DesktopServices services);
    Desktop(Bundle bundle, Folders folders, std::shared_ptr<Workspace> workspace, std::shared_ptr<Processes> processes);
    ~Desktop();

    const Bundle& bundle() const { return bundle_; }
    const Folders& folders() const { return folders_; }
    Workspace& workspace() const { return *workspace_; }
    Processes& processes() const { return *processes_; }

    // The permissions and alerts: this desktop's own, else the process-wide ones.
    Privacy& privacy() const;
    Dialogs& dialogs() const;
    Accessibility& accessibility();
    WindowList& windowList();
    OwnWindows& ownWindows();
    Screens& screens();
    Pasteboards& pasteboards();
    Keys& keys();
    Monitors& monitors();
    Hotkeys& hotkeys();
    Capture& capture();
    Power& power();
    Geo& geo();
    Calendar& calendar();
    Scripts& scripts();
    RecordStore& records();
    Opener& opener();
    Sounds& sounds();
    OsInfo& osInfo();
    NetInfo& netInfo();

    // The simulation behind this desktop; null for a real one.
    sim::SimDesktop* simulation() const { return simulation_.get(); }
    void setSimulation(std::shared_ptr<sim::SimDesktop> simulation);

    // The application's own domain: its bundle identifier, else the executable's name.
    Defaults& standardDefaults();
    // Another application's domain (the settings migration reads earlier builds' domains).
    Defaults& domain(const QString& name);

    // The installed desktop; built from the environment on first use when none was installed.
    static Desktop& current();
    // Installs a desktop; its own permissions and alerts become the process-wide ones.
    static void install(std::shared_ptr<Desktop> desktop);
    // The desktop ZEPHLE_DESKTOP names: unset or "linux" for this session's, "sim" for the
    // built-in simulated one, "sim:<scene file>" for a scene's. None when it cannot be made,
    // with `error` set ("platform: bad scene <path>: <reason>").
    static std::shared_ptr<Desktop> select(const QString& choice, QString* error);
    // The one ZEPHLE_DESKTOP names; a desktop that cannot be made is reported on standard
    // error and the process ends with status 2.
    static std::shared_ptr<Desktop> fromEnvironment();
    // The Linux desktop for this process: the bundle around the running executable, the user's
    // folders and this session's services.
    static std::shared_ptr<Desktop> linuxSession();
    // Before the application object: the Qt platform our windows need on this session ("xcb"
    // on Wayland with XWayland, so the dock and the panels keep their places and levels), empty
    // where Qt's own choice is right; `said` gets the line to print at start, if any.
    static QByteArray windowPlatform(QString* said);

private:
    template <typename T> T& lazy(std::shared_ptr<T>& slot, std::shared_ptr<T> (*make)());

    Bundle bundle_;
    Folders folders_;
    // The simulation outlives the facilities that read it.
    std::shared_ptr<sim::SimDesktop> simulation_;
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Processes> processes_;
    DesktopServices services_;
    QMutex servicesLock_;
    QMutex domainsLock_;
    QHash<QString, Defaults*> domains_;
};

} // namespace platform
