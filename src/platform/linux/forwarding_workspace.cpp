/*
 * Passes the workspace calls on to an inner workspace and emits two of the inner one's signals as
 * its own. The calls go straight to the inner object and not through each other, so a derived
 * class that overrides runningApps() must also override runningApps(bundleId), isRunning and the
 * like if they are to agree with it.
 */
#include "platform/linux/forwarding_workspace.h"

namespace platform::lnx {

ForwardingWorkspace::ForwardingWorkspace(std::shared_ptr<Workspace> inner) : inner_(std::move(inner))
{
    // Uses inner_, since the move has emptied the parameter. The inner workspace must not be null,
    // as it is dereferenced here and in the methods below. Signal is joined to signal, so
    // listeners need only connect to this object.
    connect(inner_.get(), &Workspace::didActivateApplication, this, &Workspace::didActivateApplication);
    connect(inner_.get(), &Workspace::selfActiveChanged, this, &Workspace::selfActiveChanged);
}

QList<RunningApp> ForwardingWorkspace::runningApps() const { return inner_->runningApps(); }
QList<RunningApp> ForwardingWorkspace::runningApps(const QString& bundleId) const
{
    return inner_->runningApps(bundleId);
}
bool ForwardingWorkspace::isRunning(const QString& bundleId) const { return inner_->isRunning(bundleId); }
std::optional<RunningApp> ForwardingWorkspace::app(qint64 pid) const { return inner_->app(pid); }
bool ForwardingWorkspace::terminated(const RunningApp& app) const { return inner_->terminated(app); }
std::optional<QString> ForwardingWorkspace::applicationURL(const QString& bundleId) const
{
    return inner_->applicationURL(bundleId);
}
std::optional<QString> ForwardingWorkspace::applicationName(const QString& bundleId) const
{
    return inner_->applicationName(bundleId);
}
std::optional<bool> ForwardingWorkspace::showsWindow(qint64 pid) const { return inner_->showsWindow(pid); }
std::optional<RunningApp> ForwardingWorkspace::frontmost() const { return inner_->frontmost(); }
std::optional<RunningApp> ForwardingWorkspace::self() const { return inner_->self(); }
bool ForwardingWorkspace::activate(const RunningApp& app) { return inner_->activate(app); }
bool ForwardingWorkspace::openApplication(const QString& path, bool activates)
{
    return inner_->openApplication(path, activates);
}
void ForwardingWorkspace::activateSelf() { inner_->activateSelf(); }
void ForwardingWorkspace::yieldActivation(const RunningApp& to) { inner_->yieldActivation(to); }
bool ForwardingWorkspace::terminate(const RunningApp& app) { return inner_->terminate(app); }

} // namespace platform::lnx
