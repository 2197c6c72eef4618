#include "gui/shell/tray_watch.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

namespace {
// Where StatusNotifierItem hosts (KDE, the AppIndicator extensions, most panels) register.
const QString kNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

TrayWatch::TrayWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.available)
        deps_.available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

TrayWatch::~TrayWatch()
{
    if (poll_)
        deps_.scheduler->cancel(poll_);
}

void TrayWatch::start()
{
    if (poll_ || appeared_)
        return;
    poll_ = deps_.scheduler->every(deps_.pollMs, [this] { check(); });
    if (!deps_.sessionBus)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusServiceWatcher(kNotifierWatcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { check(); });
}

void TrayWatch::check()
{
    if (appeared_ || !deps_.available())
        return;
    appeared_ = true;
    if (poll_)
        deps_.scheduler->cancel(poll_);
    poll_ = 0;
    emit appeared();
}
