/*
 * Reads interfaces through Qt and signals when the network path changes. startWatching() stores a
 * baseline in last_, then has either netlink messages or the timer call look(), which compares a
 * fresh path() with it. socket_ stays -1 unless netlink is in use, which tells the destructor
 * whether there is a descriptor to close.
 */
#include "platform/linux/linux_net_info.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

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
        // Both flags are needed: an interface can be up without running, as with its cable
        // unplugged.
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
        // Interfaces that are down are listed too, marked by the second field, and only IPv4
        // addresses are kept.
        NetInterface n{
            i.name(), (i.flags() & QNetworkInterface::IsUp) && (i.flags() & QNetworkInterface::IsRunning), {}};
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                n.ipv4 << e.ip().toString();
        list << n;
    }
    return overlayAddressAmong(list);
}

LinuxNetInfo::~LinuxNetInfo()
{
    if (socket_ >= 0)
        ::close(socket_);
}

void LinuxNetInfo::look()
{
    const NetPath now = path();
    if (now == last_)
        return;
    last_ = now;
    emit pathChanged(now);
}

void LinuxNetInfo::startWatching()
{
    // Either condition means an earlier call already set up a watch, so a repeated call changes
    // nothing.
    if (poll_.isActive() || socket_ >= 0)
        return;
    // Taken before the socket is bound, so a change in between still differs from the baseline at
    // the next look().
    last_ = path();
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
        socket_ = fd;
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            // What changed is read from the interfaces themselves; the messages only wake us.
            char buffer[8192];
            // Drains the queue so a burst of messages costs one look(). The socket must be
            // non-blocking, or the recv() after the last message would hang this thread.
            while (::recv(socket_, buffer, sizeof buffer, 0) > 0) {}
            look();
        });
        return;
    }
    // The socket was made but not bound; socket_ was never set, so the destructor will not close
    // it again.
    if (fd >= 0)
        ::close(fd);
    poll_.setInterval(2000);
    connect(&poll_, &QTimer::timeout, this, &LinuxNetInfo::look);
    poll_.start();
}

} // namespace platform::lnx
