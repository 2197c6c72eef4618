/*
 * Keeps the bus object's reading of the accessibility switch in step with the session. A property
 * change that carries the new value stores it; one that only names the property as invalidated, or
 * a launcher that changes owner, makes the next question read it again.
 */
#include "platform/linux/atspi/atspi_enabled_watch.h"

#include "platform/linux/atspi/atspi_bus.h"

#include <QDBusServiceWatcher>

namespace platform::lnx {

AtspiEnabledWatch::AtspiEnabledWatch(QDBusConnection session, std::shared_ptr<AtspiBus> bus, QObject* parent)
    : QObject(parent), session_(std::move(session)), bus_(std::move(bus))
{
    // Any sender: the launcher's unique name changes with each start.
    session_.connect(QString(), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // Owner change covers the launcher appearing, leaving and being replaced; as a child of this
    // object, the watcher goes with it.
    auto* launcher = new QDBusServiceWatcher(QStringLiteral("org.a11y.Bus"), session_,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        // A launcher that came or went: its answer is read again at the next question.
        bus_->forgetEnabled();
        emit changed();
    });
}

void AtspiEnabledWatch::propertiesChanged(const QString& interface, const QVariantMap& values,
                                          const QStringList& invalidated)
{
    // The signal serves every interface on that path, so changes to others are ignored.
    if (interface != QLatin1String("org.a11y.Status"))
        return;
    // The value wins where it is given; a change to another property of the interface emits
    // nothing.
    const auto on = values.constFind(QStringLiteral("IsEnabled"));
    if (on != values.constEnd())
        bus_->noteEnabled(on->toBool());
    else if (invalidated.contains(QStringLiteral("IsEnabled")))
        bus_->forgetEnabled();
    else
        return;
    emit changed();
}

} // namespace platform::lnx
