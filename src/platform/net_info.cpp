/*
 * Picks the overlay network's address out of a list of interfaces: the first match in list order
 * wins.
 */
#include "platform/net_info.h"

#include <QHostAddress>

namespace platform {

std::optional<QString> overlayAddressAmong(const QList<NetInterface>& interfaces)
{
    const QPair<QHostAddress, int> overlayBlock = QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10"));
    for (const NetInterface& i : interfaces) {
        if (!i.upAndRunning || !i.name.startsWith(QLatin1String("tailscale")))
            continue;
        for (const QString& a : i.ipv4) {
            const QHostAddress address(a);
            if (address.protocol() == QAbstractSocket::IPv4Protocol && address.isInSubnet(overlayBlock))
                return address.toString();
        }
    }
    return std::nullopt;
}

} // namespace platform
