#pragma once
// The running apps and the one in front on KDE's Wayland desktop. Under XWayland the X server
// sees only X clients, so with a Wayland app in front it knows no front app at all; KWin's
// frames (kwin_frames.h) say which window is active. A Wayland client is the app the process
// table names it, else the one its window's desktop entry, class or program names. Everything
// else, and every X client, is the inner workspace's; a Wayland client is brought forward by
// KWin, which is asked to make its window the active one.
#include "platform/linux/forwarding_workspace.h"

#include <memory>

namespace platform::lnx {

class KwinFrames;
struct KwinWindow;

class KwinWorkspace final : public ForwardingWorkspace {
public:
    KwinWorkspace(std::shared_ptr<Workspace> inner, std::shared_ptr<KwinFrames> frames);
    ~KwinWorkspace() override;

    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    bool isRunning(const QString& bundleId) const override;
    std::optional<RunningApp> app(qint64 pid) const override;
    // KWin lists every window, an X client's as a Wayland client's.
    std::optional<bool> showsWindow(qint64 pid) const override;
    std::optional<RunningApp> frontmost() const override;
    bool activate(const RunningApp& app) override;

private:
    // The Wayland clients KWin shows, one entry a process.
    QList<RunningApp> waylandApps() const;
    RunningApp appOf(const KwinWindow& w) const;
    std::optional<KwinWindow> activeWayland() const;
    // On the GUI thread after a report: says when a Wayland client took the front.
    void noteFront();

    std::shared_ptr<KwinFrames> frames_;
    int watch_ = 0;
    qint64 front_ = 0;
};

} // namespace platform::lnx
