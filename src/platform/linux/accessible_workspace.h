#pragma once
// The running apps and the one in front on a Wayland desktop whose compositor tells no app of
// the others' windows (GNOME, sway, weston). XWayland sees only X clients, and an app started
// from a terminal carries no desktop id, so the process table alone found neither a Wayland
// mousepad started that way nor which app is in front. Here an app is a process of this
// session that owns an accessible application on the accessibility bus or an X client window,
// named as on X11 (the table's id, else the desktop file that runs its program or claims its
// name); the app in front is the one whose window the accessibility bus marks active, else
// XWayland's active X client; on sway the window its layout tree gives the focus comes first;
// where none tells, none (the callers ask the person). A
// process with an app's id and neither (Chromium's crash handler) is not that app.
#include "platform/ax.h"
#include "platform/linux/forwarding_workspace.h"

#include <QMutex>

#include <functional>
#include <memory>

namespace platform::lnx {

class AtspiApps;

class AccessibleWorkspace final : public ForwardingWorkspace {
public:
    // `ownsXWindow` says whether a process owns an X client window (none: only the
    // accessibility bus tells).
    // `focusedPid` is the compositor's own word on whose window has the focus (sway's tree),
    // which comes before the accessibility bus's where it answers.
    AccessibleWorkspace(std::shared_ptr<Workspace> inner, std::shared_ptr<AtspiApps> apps,
                        std::shared_ptr<Accessibility> ax, std::function<bool(qint64)> ownsXWindow = {},
                        std::function<std::optional<qint64>()> focusedPid = {});

    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    // isRunning stays the inner table's, the cheap question: the feature gate asks it on every
    // key press.
    std::optional<RunningApp> app(qint64 pid) const override;
    std::optional<bool> showsWindow(qint64 pid) const override;
    std::optional<RunningApp> frontmost() const override;

private:
    // The processes with an accessible application that the inner table names no app, named.
    QList<RunningApp> accessibleApps() const;
    std::optional<RunningApp> named(qint64 pid, const QString& accessibleName) const;

    // The accessibility bus's answer to which app is active, kept a quarter of a second: the
    // dock and the paste route ask in bursts, and each answer asks every app.
    struct FrontReading {
        qint64 atMs = -1;
        AxResult focused;
    };
    AxResult focusedApplication() const;

    std::shared_ptr<AtspiApps> apps_;
    std::shared_ptr<Accessibility> ax_;
    std::function<bool(qint64)> ownsXWindow_;
    std::function<std::optional<qint64>()> focusedPid_;
    mutable QMutex frontLock_;
    mutable FrontReading front_;
};

} // namespace platform::lnx
