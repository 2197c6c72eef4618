#pragma once
// Tells when the session switches accessibility on or off: org.a11y.Bus's PropertiesChanged of
// org.a11y.Status, and the bus launcher's name coming or going on the session bus. The reading
// the bus keeps (AtspiBus::enabledRecently) takes the new value before `changed` is emitted, so
// whoever reads it then reads the new one. Made and used on one thread (the GUI's).
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace platform::lnx {

class AtspiBus;

class AtspiEnabledWatch : public QObject {
    Q_OBJECT
public:
    // Watches on `session`; `bus` is the one whose reading follows.
    AtspiEnabledWatch(QDBusConnection session, std::shared_ptr<AtspiBus> bus, QObject* parent = nullptr);

signals:
    void changed();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& values, const QStringList& invalidated);

private:
    QDBusConnection session_;
    std::shared_ptr<AtspiBus> bus_;
};

} // namespace platform::lnx
