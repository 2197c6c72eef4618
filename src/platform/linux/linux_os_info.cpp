#include "platform/linux/linux_os_info.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform::lnx {

QString LinuxOsInfo::productName() const { return QStringLiteral("Linux"); }

QString LinuxOsInfo::versionString() const { return QSysInfo::prettyProductName(); }

int LinuxOsInfo::majorVersion() const { return 14; }

QString LinuxOsInfo::hostName() const
{
    // hostnamed knows the name the user gave the machine; it is on the system bus, when there is one.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QString pretty = reply.arguments().first().value<QDBusVariant>().variant().toString();
            if (!pretty.trimmed().isEmpty())
                return pretty;
        }
    }
    return QSysInfo::machineHostName();
}

QString LinuxOsInfo::fullNameFromGecos(const QString& gecos) { return gecos.section(QLatin1Char(','), 0, 0).trimmed(); }

QString LinuxOsInfo::userFullName() const
{
    passwd entry{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) != 0 || !pw)
        return {};
    const QString full = pw->pw_gecos ? fullNameFromGecos(QString::fromLocal8Bit(pw->pw_gecos)) : QString();
    return full.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : full;
}

} // namespace platform::lnx
