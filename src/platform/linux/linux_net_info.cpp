#include "platform/linux/linux_net_info.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace platform::lnx {

QStringList LinuxNetInfo::interfaceAddresses() const
{
    QStringList out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        out << a.toString();
    return out;
}

NetPath LinuxNetInfo::path() const
{
    NetPath p;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack))
            p.interfaces << i.name();
    }
    p.satisfied = !p.interfaces.isEmpty();
    return p;
}

std::optional<QString> LinuxNetInfo::overlayAddress() const
{
    QList<NetInterface> list;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        NetInterface n{
            i.name(), (i.flags() & QNetworkInterface::IsUp) && (i.flags() & QNetworkInterface::IsRunning), {}};
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                n.ipv4 << e.ip().toString();
        list << n;
    }
    return overlayAddressAmong(list);
}

void LinuxNetInfo::startWatching()
{
    if (poll_.isActive())
        return;
    last_ = path();
    poll_.setInterval(2000);
    connect(&poll_, &QTimer::timeout, this, [this] {
        const NetPath now = path();
        if (now == last_)
            return;
        last_ = now;
        emit pathChanged(now);
    });
    poll_.start();
}

} // namespace platform::lnx
