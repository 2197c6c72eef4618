#pragma once
// Running applications of an X11 session: the /proc table of our builds and launched desktop
// apps, joined by every process that owns a client window (named by its WM_CLASS when nothing
// better is known). The frontmost app owns _NET_ACTIVE_WINDOW (the focus window without a
// window manager); its changes are the did-activate signal. Activation asks the window
// manager through _NET_ACTIVE_WINDOW, or raises and focuses the window itself.
#include "platform/linux/proc_workspace.h"

#include <QHash>
#include <QPair>
#include <QReadWriteLock>
#include <memory>

namespace platform::lnx {

class X11Connection;

class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    X11Workspace(X11Connection& x, std::unique_ptr<ProcWorkspace> table);
    ~X11Workspace() override;

    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    bool isRunning(const QString& bundleId) const override;
    std::optional<RunningApp> app(qint64 pid) const override;
    // The desktop file's name for the id.
    std::optional<QString> applicationName(const QString& bundleId) const override;
    std::optional<RunningApp> frontmost() const override;
    bool activate(const RunningApp& app) override;
    bool terminate(const RunningApp& app) override;

    // Reads the client list and the active window again (done on every change the server reports).
    void refresh();
    // Whether the process owns a client window, as last read.
    bool ownsWindow(qint64 pid) const;

private:
    // app(), with the process table brought up to date first when `fresh`.
    std::optional<RunningApp> lookup(qint64 pid, bool fresh) const;
    // The process table knows `pid` by a name of its own (a windowed entry made earlier is stale).
    bool namedByTable(qint64 pid) const;
    // The window of the process to bring forward: its highest in the window manager's stacking
    // (which raises what it activates), else the one it mapped last.
    quint32 windowOf(qint64 pid) const;
    // The time of the user's last input in a window (_NET_WM_USER_TIME), else "current time".
    quint32 userTime(quint32 window);
    // After an activation: the window asked for is active; raise it if it stayed under another.
    void raiseIfUnder(quint32 activeWindow);
    // The desktop-file id a window's process is known by when nothing launched it as one.
    std::optional<QString> desktopIdOf(quint32 window, qint64 pid, const QString& windowClass);
    X11Connection& x_;
    // Read once per window and process: the workspace is refreshed on every change of focus.
    QHash<QPair<quint32, qint64>, std::optional<QString>> desktopIds_;
    std::unique_ptr<ProcWorkspace> table_;
    mutable QReadWriteLock lock_;
    QHash<qint64, RunningApp> windowed_;
    QHash<qint64, QList<quint32>> windowsByPid_;
    std::optional<qint64> front_;
    quint32 raising_ = 0;
    int listener_ = 0;
};

} // namespace platform::lnx
