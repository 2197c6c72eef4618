/*
 * Lays KWin's latest window report over the inner workspace's answers, which stand alone until a
 * first report is in: the queries ask available(0) and so do not wait for it. Each report also
 * leads to noteFront(), queued from the bus's thread to the application object's, which compares
 * the active Wayland pid with front_ and signals only a change. Lists, front app and signal all
 * turn a window into an app through appOf(), so they name a process alike.
 */
#include "platform/linux/kwin/kwin_workspace.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/kwin/kwin_frames.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <algorithm>

namespace platform::lnx {

KwinWorkspace::KwinWorkspace(std::shared_ptr<Workspace> inner, std::shared_ptr<KwinFrames> frames)
    : ForwardingWorkspace(std::move(inner)), frames_(std::move(frames))
{
    // An X client took the front: the next Wayland client to take it is news again.
    connect(inner_.get(), &Workspace::didActivateApplication, this, [this] { front_ = 0; });
    if (frames_) {
        // Reports come on the bus's thread; the signal goes out on ours.
        QPointer<KwinWorkspace> self(this);
        // The QPointer is tested inside the queued call, not before queueing, because the
        // workspace may go while the call waits in the event queue.
        watch_ = frames_->watch([self] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->noteFront();
                },
                Qt::QueuedConnection);
        });
    }
}

KwinWorkspace::~KwinWorkspace()
{
    // Waits for a callback under way; a noteFront() still queued after that finds its QPointer
    // null and does nothing.
    if (frames_)
        frames_->unwatch(watch_);
}

RunningApp KwinWorkspace::appOf(const KwinWindow& w) const
{
    // An inner entry without a bundleId does not count as known and is named from the window
    // instead.
    if (std::optional<RunningApp> known = inner_->app(w.pid); known && known->bundleId)
        return *known;
    // Named as an X client's window is: its desktop entry, else the entry that claims its class
    // or runs its program, else its class.
    RunningApp a{w.pid, std::nullopt, std::nullopt, QString(), ActivationPolicy::regular};
    DesktopEntries& entries = DesktopEntries::installed();
    std::optional<QString> id;
    if (!w.desktopFile.isEmpty() && entries.byId(w.desktopFile))
        id = w.desktopFile;
    if (!id)
        id = entries.idForClass(w.resourceClass);
    // The link's target is an empty string when it cannot be read, as for a process that has ended
    // or is another user's.
    if (!id)
        id = entries.idForProgram(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(w.pid)));
    if (id) {
        a.bundleId = *id;
        const std::optional<DesktopEntries::Entry> entry = entries.byId(*id);
        a.localizedName = entry && !entry->name.isEmpty() ? entry->name : w.resourceClass;
    } else if (!w.resourceClass.isEmpty()) {
        // With no desktop entry, class "Foo" gives bundleId "foo" and name "Foo"; with no class
        // either, bundleId stays unset.
        a.bundleId = w.resourceClass.toLower();
        a.localizedName = w.resourceClass;
    }
    return a;
}

QList<RunningApp> KwinWorkspace::waylandApps() const
{
    QList<RunningApp> out;
    if (!frames_ || !frames_->available(0))
        return out;
    QList<qint64> seen;
    for (const KwinWindow& w : frames_->windows())
        if (w.xid == 0 && w.pid > 0 && !seen.contains(w.pid) && !frames_->waylandWindowsOf(w.pid).isEmpty()) {
            // Marked before the terminated() check, so a process that has ended is looked up once,
            // however many windows it left in the report.
            seen << w.pid;
            // KWin's report can still hold the window of a process that has just ended.
            if (RunningApp a = appOf(w); !terminated(a))
                out << std::move(a);
        }
    return out;
}

std::optional<KwinWindow> KwinWorkspace::activeWayland() const
{
    if (!frames_ || !frames_->available(0))
        return std::nullopt;
    // The first active window decides alone: if it is an X client's or its pid is unknown, there
    // is no Wayland front and frontmost() asks the inner workspace.
    for (const KwinWindow& w : frames_->windows())
        if (w.active)
            return w.xid == 0 && w.pid > 0 ? std::optional(w) : std::nullopt;
    return std::nullopt;
}

void KwinWorkspace::noteFront()
{
    const std::optional<KwinWindow> active = activeWayland();
    const qint64 pid = active ? active->pid : 0;
    if (pid == front_)
        return;
    // Set before the signal, so a slot that leads back here does not announce the same app twice.
    // Pid 40 staying active is silent; 40, then no Wayland front (0), then 40 again signals twice.
    front_ = pid;
    if (active)
        emit didActivateApplication(appOf(*active));
}

namespace {
// On a shared pid the entry in `known` wins: pids 7 and 3 merged with 3 and 5 give 3, 5, 7, with 3
// taken from `known`.
QList<RunningApp> merged(QList<RunningApp> known, const QList<RunningApp>& more)
{
    for (const RunningApp& a : more)
        if (std::none_of(known.begin(), known.end(), [&](const RunningApp& k) { return k.pid == a.pid; }))
            known << a;
    std::sort(known.begin(), known.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return known;
}
} // namespace

QList<RunningApp> KwinWorkspace::runningApps() const { return merged(inner_->runningApps(), waylandApps()); }

QList<RunningApp> KwinWorkspace::runningApps(const QString& bundleId) const
{
    QList<RunningApp> more;
    for (const RunningApp& a : waylandApps())
        if (a.bundleId == bundleId)
            more << a;
    return merged(inner_->runningApps(bundleId), more);
}

bool KwinWorkspace::isRunning(const QString& bundleId) const
{
    if (inner_->isRunning(bundleId))
        return true;
    const QList<RunningApp> apps = waylandApps();
    return std::any_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.bundleId == bundleId; });
}

std::optional<RunningApp> KwinWorkspace::app(qint64 pid) const
{
    if (frames_ && frames_->available(0))
        if (const QList<KwinWindow> ws = frames_->waylandWindowsOf(pid); !ws.isEmpty())
            return appOf(ws.first());
    return inner_->app(pid);
}

std::optional<bool> KwinWorkspace::showsWindow(qint64 pid) const
{
    if (!frames_ || !frames_->available(0))
        return inner_->showsWindow(pid);
    const QList<KwinWindow> all = frames_->windows();
    // Minimized windows count too. The pid > 0 test keeps a query for 0 from matching windows
    // whose process KWin does not know.
    return pid > 0 && std::any_of(all.begin(), all.end(), [pid](const KwinWindow& w) { return w.pid == pid; });
}

std::optional<RunningApp> KwinWorkspace::frontmost() const
{
    if (const std::optional<KwinWindow> active = activeWayland())
        return appOf(*active);
    return inner_->frontmost();
}

bool KwinWorkspace::activate(const RunningApp& app)
{
    // An X client is the X server's to raise; a Wayland client's window only KWin can.
    const QList<KwinWindow> ws
        = frames_ && frames_->available(0) ? frames_->waylandWindowsOf(app.pid) : QList<KwinWindow>();
    if (ws.isEmpty())
        return inner_->activate(app);
    // Its front window, one the user sees if there is one.
    const auto shown = std::find_if(ws.begin(), ws.end(), [](const KwinWindow& w) { return !w.minimized; });
    // The list runs front to back, so with a minimized A before a visible B this picks B; if both
    // are minimized it picks A.
    const KwinWindow& w = shown != ws.end() ? *shown : ws.first();
    QString why;
    // Blocks the caller while KWin is asked and its confirming report awaited, which by default
    // may take up to confirmMs.
    if (frames_->activate(w.id, &why))
        return true;
    qInfo("platform: could not bring %s forward through KWin (%s)", qPrintable(w.resourceClass), qPrintable(why));
    return false;
}

} // namespace platform::lnx
