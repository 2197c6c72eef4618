#include "platform/linux/accessible_workspace.h"

#include "platform/ax.h"
#include "platform/linux/atspi/atspi_apps.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/proc_workspace.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>

namespace platform::lnx {

namespace {
// A reading of which window is active asks every app once: one that does not answer soon
// counts as not in front.
constexpr double frontTimeout = 0.3;
constexpr qint64 frontFreshMs = 250;

// A process of another login session is not ours to paste into, nor to count as running.
bool otherSession(qint64 pid)
{
    static const QByteArray ours = qgetenv("XDG_SESSION_ID");
    if (ours.isEmpty())
        return false;
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    return f.open(QIODevice::ReadOnly) && ProcWorkspace::ofAnotherSession(f.read(256 * 1024), ours);
}
} // namespace

AccessibleWorkspace::AccessibleWorkspace(std::shared_ptr<Workspace> inner, std::shared_ptr<AtspiApps> apps,
                                         std::shared_ptr<Accessibility> ax, std::function<bool(qint64)> ownsXWindow)
    : ForwardingWorkspace(std::move(inner)),
      apps_(std::move(apps)),
      ax_(std::move(ax)),
      ownsXWindow_(std::move(ownsXWindow))
{
}

std::optional<RunningApp> AccessibleWorkspace::named(qint64 pid, const QString& accessibleName) const
{
    std::optional<RunningApp> known = inner_->app(pid);
    if (known && known->bundleId)
        return known;
    if (otherSession(pid))
        return std::nullopt;
    // Named as an X client's window is: the desktop file that runs its program, else the one
    // that claims its name, else its name.
    RunningApp a = known.value_or(RunningApp{pid, std::nullopt, std::nullopt, QString(), ActivationPolicy::regular});
    a.pid = pid;
    a.policy = ActivationPolicy::regular;
    DesktopEntries& entries = DesktopEntries::installed();
    std::optional<QString> id = entries.idForProgram(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)));
    if (!id)
        id = entries.idForClass(accessibleName);
    if (id) {
        const std::optional<DesktopEntries::Entry> entry = entries.byId(*id);
        // The desktop's own parts on the bus (GNOME's shell, a portal's dialogs) are no app a
        // person works in.
        if (entry && !entry->listed)
            return std::nullopt;
        a.bundleId = *id;
        if (entry && !entry->name.isEmpty())
            a.localizedName = entry->name;
    } else if (!accessibleName.isEmpty()) {
        a.bundleId = accessibleName.toLower();
    }
    if (!a.localizedName)
        a.localizedName = accessibleName;
    return a;
}

QList<RunningApp> AccessibleWorkspace::accessibleApps() const
{
    QList<RunningApp> out;
    const std::optional<QHash<qint64, QString>> apps = apps_->apps();
    if (!apps)
        return out;
    const qint64 ours = QCoreApplication::applicationPid();
    for (auto it = apps->constBegin(); it != apps->constEnd(); ++it) {
        if (it.key() <= 0 || it.key() == ours)
            continue;
        if (const std::optional<RunningApp> known = inner_->app(it.key()); known && known->bundleId)
            continue;
        if (std::optional<RunningApp> a = named(it.key(), it.value()))
            out << *a;
    }
    std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return out;
}

QList<RunningApp> AccessibleWorkspace::runningApps() const
{
    QList<RunningApp> out = inner_->runningApps();
    const QList<RunningApp> more = accessibleApps();
    for (const RunningApp& a : more) {
        const auto same = std::find_if(out.begin(), out.end(), [&](const RunningApp& o) { return o.pid == a.pid; });
        if (same != out.end())
            *same = a;
        else
            out << a;
    }
    std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return out;
}

QList<RunningApp> AccessibleWorkspace::runningApps(const QString& bundleId) const
{
    QList<RunningApp> out = inner_->runningApps(bundleId);
    for (const RunningApp& a : accessibleApps())
        if (a.bundleId == bundleId)
            out << a;
    std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return out;
}

std::optional<RunningApp> AccessibleWorkspace::app(qint64 pid) const
{
    if (std::optional<RunningApp> known = inner_->app(pid); known && known->bundleId)
        return known;
    if (const std::optional<QHash<qint64, QString>> apps = apps_->apps(); apps && apps->contains(pid))
        return named(pid, apps->value(pid));
    return inner_->app(pid);
}

std::optional<bool> AccessibleWorkspace::showsWindow(qint64 pid) const
{
    if (ownsXWindow_ && ownsXWindow_(pid))
        return true;
    const std::optional<QHash<qint64, QString>> apps = apps_->apps();
    if (!apps)
        return inner_->showsWindow(pid);
    return apps->contains(pid);
}

std::optional<RunningApp> AccessibleWorkspace::frontmost() const
{
    const std::optional<RunningApp> x = inner_->frontmost();
    // The window the accessibility bus marks active is the toolkit's own word for it, a Wayland
    // client's as an X client's.
    const AxResult focused = focusedApplication();
    if (const AxElement* app = focused.get<AxElement>(); app && app->pid > 0) {
        if (const std::optional<RunningApp> s = inner_->self(); s && s->pid == app->pid)
            return s;
        if (const std::optional<RunningApp> a = this->app(app->pid))
            return a;
    }
    // None active there: an X client XWayland says is active still is; our own window said
    // active there while the bus marks none is XWayland's last word, not the desktop's.
    const std::optional<RunningApp> s = inner_->self();
    if (x && !(s && s->pid == x->pid))
        return x;
    if (focused.error == AxError::noValue)
        return std::nullopt;
    return x;
}

AxResult AccessibleWorkspace::focusedApplication() const
{
    const qint64 now
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    {
        QMutexLocker locker(&frontLock_);
        if (front_.atMs >= 0 && now - front_.atMs < frontFreshMs)
            return front_.focused;
    }
    // Not under the lock: on the GUI thread the read waits in a local event loop, where a focus
    // change asks again (the dock's level), and a lock held here locked the app for good.
    AxElement sys = ax_->systemWide();
    sys.timeout = frontTimeout;
    const AxResult focused = ax_->attribute(sys, QStringLiteral("AXFocusedApplication"));
    QMutexLocker locker(&frontLock_);
    front_ = {now, focused};
    return focused;
}

} // namespace platform::lnx
