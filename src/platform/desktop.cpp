/*
 * Builds a Desktop and hands out its parts. A desktop comes either from install() or, on the first
 * current(), from fromEnvironment(), which passes ZEPHLE_DESKTOP to select(). The workspace and
 * processes are settled in the constructor, while the other Linux facilities are made by lazy()
 * when first asked for. Defaults stores are likewise opened on demand and kept by name until the
 * desktop is destroyed. Separate mutexes guard the installed desktop, the lazily filled facilities
 * and the stores.
 */
#include "platform/desktop.h"

#include "platform/facilities.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/session_type.h"
#include "platform/sim/sim_desktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
QMutex installDesktopLock;
std::shared_ptr<Desktop> installedDesktop;
} // namespace

DesktopServices DesktopServices::linuxSession() { return lnx::session(); }

Desktop::Desktop(Bundle bundle, Folders folders, DesktopServices services)
    : bundle_(std::move(bundle)), folders_(std::move(folders)), services_(std::move(services))
{
    // Settled here rather than lazily because workspace() and processes() dereference these
    // pointers with no lock or null check.
    workspace_ = services_.workspace ? services_.workspace : lnx::makeWorkspace();
    processes_ = services_.processes ? services_.processes : std::make_shared<Processes>();
}

// Leaves services_ empty, so the remaining facilities fall back to the Linux or process-wide ones.
// A null processes gets a default, but workspace must not be null.
Desktop::Desktop(Bundle bundle, Folders folders, std::shared_ptr<Workspace> workspace,
                 std::shared_ptr<Processes> processes)
    : bundle_(std::move(bundle)),
      folders_(std::move(folders)),
      workspace_(std::move(workspace)),
      processes_(processes ? std::move(processes) : std::make_shared<Processes>())
{
}

// domain() creates the stores without a QObject parent, so they are owned here.
Desktop::~Desktop() { qDeleteAll(domains_); }

// Check and creation share one lock, so two threads asking at once get the same instance. The
// mutex is not recursive: a make function that asked this desktop for another lazy facility would
// deadlock.
template <typename T> T& Desktop::lazy(std::shared_ptr<T>& slot, std::shared_ptr<T> (*make)())
{
    QMutexLocker locker(&servicesLock_);
    if (!slot)
        slot = make();
    return *slot;
}

// The process-wide fallback is looked up on each call and not stored in the slot, so a later
// Privacy::install() is still seen.
Privacy& Desktop::privacy() const { return services_.privacy ? *services_.privacy : Privacy::current(); }
Dialogs& Desktop::dialogs() const { return services_.dialogs ? *services_.dialogs : Dialogs::current(); }
Accessibility& Desktop::accessibility() { return lazy(services_.accessibility, lnx::makeAccessibility); }
WindowList& Desktop::windowList() { return lazy(services_.windowList, lnx::makeWindowList); }
OwnWindows& Desktop::ownWindows() { return lazy(services_.ownWindows, lnx::makeOwnWindows); }
Screens& Desktop::screens() { return lazy(services_.screens, lnx::makeScreens); }
Pasteboards& Desktop::pasteboards() { return lazy(services_.pasteboards, lnx::makePasteboards); }
Keys& Desktop::keys() { return lazy(services_.keys, lnx::makeKeys); }
Monitors& Desktop::monitors() { return lazy(services_.monitors, lnx::makeMonitors); }
Hotkeys& Desktop::hotkeys() { return lazy(services_.hotkeys, lnx::makeHotkeys); }
Capture& Desktop::capture() { return lazy(services_.capture, lnx::makeCapture); }
Power& Desktop::power() { return lazy(services_.power, lnx::makePower); }
Geo& Desktop::geo() { return lazy(services_.geo, lnx::makeGeo); }
Calendar& Desktop::calendar() { return lazy(services_.calendar, lnx::makeCalendar); }
Scripts& Desktop::scripts() { return lazy(services_.scripts, lnx::makeScripts); }
RecordStore& Desktop::records() { return lazy(services_.records, lnx::makeRecords); }
Opener& Desktop::opener() { return lazy(services_.opener, lnx::makeOpener); }
Sounds& Desktop::sounds() { return lazy(services_.sounds, lnx::makeSounds); }
OsInfo& Desktop::osInfo() { return lazy(services_.osInfo, lnx::makeOsInfo); }
NetInfo& Desktop::netInfo() { return lazy(services_.netInfo, lnx::makeNetInfo); }

void Desktop::setSimulation(std::shared_ptr<sim::SimDesktop> simulation) { simulation_ = std::move(simulation); }

Defaults& Desktop::standardDefaults()
{
    // An identifier that is present but empty counts as missing. Without one, an executable
    // /opt/app/bin/tool uses the domain "tool".
    QString name = bundle_.identifier.value_or(QString());
    if (name.isEmpty())
        name = QFileInfo(bundle_.executablePath).fileName();
    if (name.isEmpty())
        name = QStringLiteral("zephle");
    return domain(name);
}

Defaults& Desktop::domain(const QString& name)
{
    // Held across lookup and insertion so that one name never gets two stores on this desktop. The
    // hash holds pointers, so a returned reference survives rehashing and lasts as long as the
    // desktop.
    QMutexLocker locker(&domainsLock_);
    auto it = domains_.find(name);
    if (it != domains_.end())
        return **it;
    auto* d = new Defaults(name, Defaults::fileFor(folders_.configRoot, name));
    domains_.insert(name, d);
    return *d;
}

Desktop& Desktop::current()
{
    // Stays locked while the desktop is built, so code run by fromEnvironment() must not call
    // current() or install().
    QMutexLocker locker(&installDesktopLock);
    if (!installedDesktop)
        installedDesktop = fromEnvironment();
    return *installedDesktop;
}

void Desktop::install(std::shared_ptr<Desktop> desktop)
{
    {
        QMutexLocker locker(&installDesktopLock);
        // Copied, not moved, because the pointer is still needed below. The scope ends the lock
        // before the other install functions run.
        installedDesktop = desktop;
    }
    // A desktop without its own permissions or alerts leaves the process-wide ones as they were.
    if (desktop && desktop->services_.privacy)
        Privacy::install(desktop->services_.privacy);
    if (desktop && desktop->services_.dialogs)
        Dialogs::install(desktop->services_.dialogs);
}

std::shared_ptr<Desktop> Desktop::select(const QString& choice, QString* error)
{
    if (choice.isEmpty() || choice == QLatin1String("linux"))
        return linuxSession();
    if (choice == QLatin1String("sim"))
        return sim::SimDesktop::builtIn()->desktop();
    if (choice.startsWith(QLatin1String("sim:"))) {
        // Drops the four characters of "sim:", so "sim:/tmp/a.json" loads /tmp/a.json.
        const QString path = choice.mid(4);
        QString reason;
        if (auto s = sim::SimDesktop::load(path, &reason))
            return s->desktop();
        if (error)
            *error = QStringLiteral("platform: bad scene %1: %2").arg(path, reason);
        return nullptr;
    }
    if (error)
        *error = QStringLiteral("platform: ZEPHLE_DESKTOP=%1 is neither linux, sim nor sim:<scene file>").arg(choice);
    return nullptr;
}

std::shared_ptr<Desktop> Desktop::fromEnvironment()
{
    QString error;
    // An unset variable reads as an empty string, which select() takes as "linux".
    if (auto d = select(qEnvironmentVariable("ZEPHLE_DESKTOP"), &error))
        return d;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::exit(2);
}

QByteArray Desktop::windowPlatform(QString* said) { return lnx::SessionType::current().windowPlatform(said); }

std::shared_ptr<Desktop> Desktop::linuxSession()
{
    // applicationFilePath() needs the application object; before that exists, the /proc link gives
    // the executable's path.
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return std::make_shared<Desktop>(Bundle::locate(exe), Folders::fromEnvironment(), DesktopServices::linuxSession());
}

} // namespace platform
