#pragma once
// A workspace that answers from another one (the process table, X11's) wherever it has nothing
// of its own to add: the Wayland desktops' workspaces derive from it and override only what
// their compositor or the accessibility bus tells better. The inner one's signals are ours.
#include "platform/workspace.h"

#include <memory>

namespace platform::lnx {

class ForwardingWorkspace : public Workspace {
public:
    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    bool isRunning(const QString& bundleId) const override;
    std::optional<RunningApp> app(qint64 pid) const override;
    bool terminated(const RunningApp& app) const override;
    std::optional<QString> applicationURL(const QString& bundleId) const override;
    std::optional<QString> applicationName(const QString& bundleId) const override;
    std::optional<bool> showsWindow(qint64 pid) const override;
    std::optional<RunningApp> frontmost() const override;
    std::optional<RunningApp> self() const override;
    bool activate(const RunningApp& app) override;
    bool openApplication(const QString& path, bool activates) override;
    void activateSelf() override;
    void yieldActivation(const RunningApp& to) override;
    bool terminate(const RunningApp& app) override;

protected:
    explicit ForwardingWorkspace(std::shared_ptr<Workspace> inner);

    const std::shared_ptr<Workspace> inner_;
};

} // namespace platform::lnx
