#include "platform/workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace platform {

Workspace::Workspace()
{
    // Queued connections and signal spies carry the app by value.
    qRegisterMetaType<RunningApp>();
}

bool Workspace::terminated(const RunningApp& a) const
{
    return a.pid <= 0 || (::kill(pid_t(a.pid), 0) != 0 && errno != EPERM);
}

std::optional<QString> Workspace::applicationURL(const QString&) const { return std::nullopt; }

std::optional<QString> Workspace::applicationName(const QString&) const { return std::nullopt; }

std::optional<RunningApp> Workspace::frontmost() const { return std::nullopt; }

std::optional<RunningApp> Workspace::self() const { return app(qint64(::getpid())); }

bool Workspace::activate(const RunningApp&) { return false; }

bool Workspace::openApplication(const QString&, bool) { return false; }

void Workspace::activateSelf()
{
    // Our own windows come forward; the window system decides whether they take the focus.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible()) {
            w->raise();
            w->requestActivate();
        }
}

void Workspace::yieldActivation(const RunningApp&) {}

bool Workspace::terminate(const RunningApp&) { return false; }

} // namespace platform
