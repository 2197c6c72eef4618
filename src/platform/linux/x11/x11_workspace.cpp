#include "platform/linux/x11/x11_workspace.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/x11/x11_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QReadLocker>
#include <QWriteLocker>

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

namespace platform::lnx {

X11Workspace::X11Workspace(X11Connection& x, std::unique_ptr<ProcWorkspace> table) : x_(x), table_(std::move(table))
{
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    const quint32 active = x_.atom("_NET_ACTIVE_WINDOW");
    const quint32 clients = x_.atom("_NET_CLIENT_LIST");
    const quint32 stacking = x_.atom("_NET_CLIENT_LIST_STACKING");
    listener_ = x_.listen([this, active, clients, stacking](const xcb_generic_event_t* e) {
        const int type = e->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == x_.root() && (p->atom == active || p->atom == clients || p->atom == stacking)) {
                // A window came, went or took the focus: the process table is read again now,
                // not on a timer.
                if (p->atom != stacking)
                    table_->scanSoon();
                refresh();
            }
        } else if (type == XCB_FOCUS_IN) {
            refresh();
        }
    });
    refresh();
}

X11Workspace::~X11Workspace() { x_.unlisten(listener_); }

std::optional<QString> X11Workspace::desktopIdOf(quint32 window, qint64 pid, const QString& windowClass)
{
    // What the toolkit says the app is (GTK's application id, KDE's desktop file), then the
    // desktop file that claims the window's class, then the one whose program this process runs:
    // an app started from a terminal is known by the id the user gave as well as a launched one.
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        QString id = QString::fromUtf8(x_.bytes(window, property, "UTF8_STRING"));
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty())
            return id;
    }
    DesktopEntries& entries = DesktopEntries::installed();
    if (const std::optional<QString> id = entries.idForClass(windowClass))
        return id;
    return entries.idForProgram(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)));
}

void X11Workspace::refresh()
{
    QHash<qint64, RunningApp> windowed;
    QHash<qint64, QList<quint32>> byPid;
    QList<quint32> clients = x_.windows(x_.root(), "_NET_CLIENT_LIST");
    for (quint32 w : clients) {
        const qint64 pid = x_.pidOf(w);
        if (pid <= 0)
            continue;
        byPid[pid] << w;
        // The table's own name wins; a process it knows without one is named by its window.
        const std::optional<RunningApp> known = table_->known(pid);
        if (windowed.contains(pid) || (known && known->bundleId))
            continue;
        const QString cls = x_.windowClass(w);
        RunningApp a = known.value_or(RunningApp{});
        a.pid = pid;
        const QPair<quint32, qint64> key{w, pid};
        if (!desktopIds_.contains(key))
            desktopIds_.insert(key, desktopIdOf(w, pid, cls));
        if (const std::optional<QString> id = desktopIds_.value(key)) {
            a.bundleId = *id;
            const std::optional<DesktopEntries::Entry> entry = DesktopEntries::installed().byId(*id);
            a.localizedName = entry && !entry->name.isEmpty() ? entry->name : cls;
        } else if (!cls.isEmpty()) {
            a.bundleId = cls.toLower();
            a.localizedName = cls;
        }
        a.policy = ActivationPolicy::regular;
        windowed.insert(pid, a);
    }
    for (auto it = desktopIds_.begin(); it != desktopIds_.end();)
        it = byPid.value(it.key().second).contains(it.key().first) ? std::next(it) : desktopIds_.erase(it);
    quint32 activeWindow = 0;
    if (const QList<quint32> a = x_.windows(x_.root(), "_NET_ACTIVE_WINDOW"); !a.isEmpty())
        activeWindow = a.first();
    else if (!x_.hasWindowManager())
        activeWindow = x_.inputFocus();
    raiseIfUnder(activeWindow);
    const qint64 frontPid = activeWindow > 1 ? x_.pidOf(activeWindow) : 0;
    std::optional<qint64> front = frontPid > 0 ? std::optional<qint64>(frontPid) : std::nullopt;
    bool changed;
    {
        QWriteLocker l(&lock_);
        windowed_ = std::move(windowed);
        windowsByPid_ = std::move(byPid);
        changed = front != front_;
        front_ = front;
    }
    if (!changed)
        return;
    if (front) {
        if (const auto a = lookup(*front, false))
            emit didActivateApplication(*a);
    }
    emit selfActiveChanged(front && *front == QCoreApplication::applicationPid());
}

bool X11Workspace::ownsWindow(qint64 pid) const
{
    QReadLocker l(&lock_);
    return windowsByPid_.contains(pid);
}

QList<RunningApp> X11Workspace::runningApps() const
{
    QList<RunningApp> out;
    QReadLocker l(&lock_);
    for (const RunningApp& a : table_->runningApps())
        if (!windowed_.contains(a.pid) || a.bundleId)
            out << a;
    for (const RunningApp& a : windowed_)
        if (!namedByTable(a.pid))
            out << a;
    std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return out;
}

QList<RunningApp> X11Workspace::runningApps(const QString& bundleId) const
{
    QList<RunningApp> out = table_->runningApps(bundleId);
    QReadLocker l(&lock_);
    for (const RunningApp& a : windowed_)
        if (a.bundleId == bundleId && !namedByTable(a.pid))
            out << a;
    std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return out;
}

bool X11Workspace::isRunning(const QString& bundleId) const
{
    if (table_->isRunning(bundleId))
        return true;
    QReadLocker l(&lock_);
    return std::any_of(windowed_.begin(), windowed_.end(),
                       [&](const RunningApp& a) { return a.bundleId == bundleId && !namedByTable(a.pid); });
}

bool X11Workspace::namedByTable(qint64 pid) const
{
    const std::optional<RunningApp> known = table_->known(pid);
    return known && known->bundleId;
}

std::optional<RunningApp> X11Workspace::app(qint64 pid) const { return lookup(pid, true); }

std::optional<RunningApp> X11Workspace::lookup(qint64 pid, bool fresh) const
{
    // A window can be seen before the process table's scan finds its process; once the table
    // names the process, that name wins over the window's class.
    const std::optional<RunningApp> known = fresh ? table_->app(pid) : table_->known(pid);
    if (known && known->bundleId)
        return known;
    {
        QReadLocker l(&lock_);
        const auto it = windowed_.find(pid);
        if (it != windowed_.end())
            return *it;
    }
    return known;
}

std::optional<QString> X11Workspace::applicationName(const QString& bundleId) const
{
    const std::optional<DesktopEntries::Entry> e = DesktopEntries::installed().byId(bundleId);
    return e && !e->name.isEmpty() ? std::optional(e->name) : std::nullopt;
}

std::optional<RunningApp> X11Workspace::frontmost() const
{
    std::optional<qint64> front;
    {
        QReadLocker l(&lock_);
        front = front_;
    }
    if (!front)
        return std::nullopt;
    // The front window's process was looked up when it took the focus; asked often, so never a scan.
    if (auto a = lookup(*front, false))
        return a;
    // A process with a window but neither a desktop id nor a class: known by its id alone.
    return RunningApp{*front, std::nullopt, std::nullopt, QString(), ActivationPolicy::regular};
}

quint32 X11Workspace::windowOf(qint64 pid) const
{
    QList<quint32> ws;
    {
        QReadLocker l(&lock_);
        ws = windowsByPid_.value(pid);
    }
    // The window manager raises what it activates: the app's highest window, as it stacks them
    // now, is the one the user had active last.
    const QList<quint32> stacking = x_.windows(x_.root(), "_NET_CLIENT_LIST_STACKING");
    for (qsizetype i = stacking.size() - 1; i >= 0; --i)
        if (ws.contains(stacking[i]))
            return stacking[i];
    return ws.isEmpty() ? 0 : ws.last();
}

bool X11Workspace::activate(const RunningApp& a)
{
    const quint32 w = windowOf(a.pid);
    if (!w)
        return false;
    if (x_.hasWindowManager()) {
        // Source 2: a pager, whose requests window managers honour, with the time of the user's
        // last input in the window in front (a window manager that prevents focus stealing may
        // give a request without a time the keyboard and leave the window where it was), and
        // that window as the one asking. Once the window is active, refresh checks that it was
        // raised too.
        quint32 current = 0;
        if (const QList<quint32> active = x_.windows(x_.root(), "_NET_ACTIVE_WINDOW"); !active.isEmpty())
            current = active.first();
        x_.sendClientMessage(w, "_NET_ACTIVE_WINDOW", {2, userTime(current), current});
        {
            QWriteLocker l(&lock_);
            raising_ = w;
        }
        x_.flush();
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x_.xcb(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(x_.xcb(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        x_.flush();
        refresh();
    }
    return true;
}

quint32 X11Workspace::userTime(quint32 window)
{
    if (!window)
        return XCB_CURRENT_TIME;
    // A toolkit may keep the time on a window of its own for it.
    quint32 holder = window;
    if (const QList<quint32> t = x_.windows(window, "_NET_WM_USER_TIME_WINDOW"); !t.isEmpty() && t.first())
        holder = t.first();
    const QList<quint32> time = x_.cardinals(holder, "_NET_WM_USER_TIME");
    return time.isEmpty() ? XCB_CURRENT_TIME : time.first();
}

void X11Workspace::raiseIfUnder(quint32 activeWindow)
{
    quint32 raising = 0;
    {
        QWriteLocker l(&lock_);
        if (!raising_ || raising_ != activeWindow)
            return;
        raising = std::exchange(raising_, 0);
    }
    // Active but under another window: ask the window manager to restack it on top.
    const QList<quint32> stacking = x_.windows(x_.root(), "_NET_CLIENT_LIST_STACKING");
    if (stacking.isEmpty() || stacking.last() == raising)
        return;
    x_.sendClientMessage(raising, "_NET_RESTACK_WINDOW", {2, 0, XCB_STACK_MODE_ABOVE});
    x_.flush();
}

bool X11Workspace::terminate(const RunningApp& a)
{
    QList<quint32> ws;
    {
        QReadLocker l(&lock_);
        ws = windowsByPid_.value(a.pid);
    }
    for (quint32 w : ws)
        x_.sendClientMessage(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
    return !ws.isEmpty();
}

} // namespace platform::lnx
