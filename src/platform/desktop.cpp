#include "platform/desktop.h"

#include "platform/linux/proc_workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

namespace platform {

namespace {
QMutex installLock;
std::shared_ptr<Desktop> installed;
} // namespace

Desktop::Desktop(Bundle bundle, Folders folders, std::shared_ptr<Workspace> workspace,
                 std::shared_ptr<Processes> processes)
    : bundle_(std::move(bundle)), folders_(std::move(folders)), workspace_(std::move(workspace)),
      processes_(processes ? std::move(processes) : std::make_shared<Processes>())
{
}

Desktop::~Desktop()
{
    qDeleteAll(domains_);
}

Defaults& Desktop::standardDefaults()
{
    QString name = bundle_.identifier.value_or(QString());
    if (name.isEmpty())
        name = QFileInfo(bundle_.executablePath).fileName();
    if (name.isEmpty())
        name = QStringLiteral("zephle");
    return domain(name);
}

Defaults& Desktop::domain(const QString& name)
{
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
    QMutexLocker locker(&installLock);
    if (!installed)
        installed = fromEnvironment();
    return *installed;
}

void Desktop::install(std::shared_ptr<Desktop> desktop)
{
    QMutexLocker locker(&installLock);
    installed = std::move(desktop);
}

std::shared_ptr<Desktop> Desktop::fromEnvironment()
{
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return std::make_shared<Desktop>(Bundle::locate(exe), Folders::fromEnvironment(),
                                     std::make_shared<lnx::ProcWorkspace>(), std::make_shared<Processes>());
}

} // namespace platform
