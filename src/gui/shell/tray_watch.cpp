/*
 * Turns several sources of tray news into one signal: the bus watcher, the X11 watch and the
 * fallback timer all call the same check, which asks whether a tray is available and reports the
 * first yes.
 */
#include "gui/shell/tray_watch.h"

#include "platform/tray_hosts.h"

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
    // The repeating task captures this object, so it must not outlive it.
    if (poll_)
        deps_.scheduler->cancel(poll_);
}

void TrayWatch::start()
{
    if (started_ || appeared_)
        return;
    started_ = true;
    // Both watches are set up before the test, so success on the bus does not skip the X11 one;
    // the timer is needed only when neither is in place.
    const bool bus = deps_.sessionBus && watchBus();
    const bool x11 = watchX11();
    if (!bus && !x11)
        poll_ = deps_.scheduler->every(deps_.pollMs, [this] { check(); });
}

bool TrayWatch::watchBus()
{
    QDBusConnection bus
        = deps_.busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(deps_.busConnection);
    if (!bus.isConnected())
        return false;
    auto* watcher = new QDBusServiceWatcher(kNotifierWatcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatch::check);
    // A watcher counts once a host has registered with it.
    bus.connect(kNotifierWatcher, QStringLiteral("/StatusNotifierWatcher"), kNotifierWatcher,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(check()));
    return true;
}

bool TrayWatch::watchX11()
{
    return platform::watchX11TrayHosts(this, [this] { check(); });
}

void TrayWatch::check()
{
    if (appeared_ || !deps_.available())
        return;
    // Set before the signal goes out, so a later or nested check returns at the first test and the
    // signal is emitted once.
    appeared_ = true;
    if (poll_)
        deps_.scheduler->cancel(poll_);
    poll_ = 0;
    emit appeared();
}
