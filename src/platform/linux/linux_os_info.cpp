/*
 * Looks up the names of the system, the machine and its user each time they are asked for, keeping
 * nothing between calls. The host name goes down a chain, hostnamed over D-Bus, then the
 * machine-info file, then the plain host name, and the first non-empty answer ends it. The parsing
 * of the file and of the GECOS field is static and works on text passed in, so it needs neither
 * the system bus nor the real files.
 */
#include "platform/linux/linux_os_info.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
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
        // Blocks the caller for up to a second; a timeout or an error comes back as another
        // message type and falls through to the file.
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Properties.Get wraps its answer in a D-Bus variant, which has to be unwrapped before
            // the string can be read.
            const QString pretty = reply.arguments().first().value<QDBusVariant>().variant().toString();
            if (!pretty.trimmed().isEmpty())
                return pretty;
        }
    }
    // Without hostnamed (no systemd, no system bus), the file it keeps the name in.
    QFile info(QStringLiteral("/etc/machine-info"));
    if (info.open(QIODevice::ReadOnly))
        if (const QString pretty = prettyHostnameIn(info.read(64 << 10)); !pretty.isEmpty())
            return pretty;
    return QSysInfo::machineHostName();
}

QString LinuxOsInfo::prettyHostnameIn(const QByteArray& machineInfo)
{
    QString found;
    for (const QByteArray& raw : machineInfo.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME="))
            continue;
        // 16 is the length of "PRETTY_HOSTNAME=".
        QByteArray value = line.mid(16);
        // A quoted value, with the backslash escapes hostnamed writes inside double quotes.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
            value = value.mid(1, value.size() - 2);
        } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            QByteArray plain;
            for (qsizetype i = 1; i + 1 < value.size(); ++i) {
                // Drops the backslash and keeps what follows it: "a\"b" gives a"b. The bound keeps
                // the closing quote from being taken as an escaped character.
                if (value[i] == '\\' && i + 2 < value.size())
                    ++i;
                plain.append(value[i]);
            }
            value = plain;
        }
        found = QString::fromUtf8(value).trimmed(); // the last assignment wins, as in a shell
    }
    return found;
}

QString LinuxOsInfo::fullNameFromGecos(const QString& gecos) { return gecos.section(QLatin1Char(','), 0, 0).trimmed(); }

QString LinuxOsInfo::userFullName() const
{
    passwd entry{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry gives 0 and a null pw, so both are tested. The entry's strings lie
    // in buffer and are copied out before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) != 0 || !pw)
        return {};
    const QString full = pw->pw_gecos ? fullNameFromGecos(QString::fromLocal8Bit(pw->pw_gecos)) : QString();
    return full.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : full;
}

} // namespace platform::lnx
