#pragma once
// The machine's network: its interface addresses, and whether a path out is there.
#include <QObject>
#include <QStringList>
#include <optional>

namespace platform {

// One interface as the overlay-address rule looks at it.
struct NetInterface {
    QString name;
    bool upAndRunning = false;
    QStringList ipv4; // dotted decimal
};

// The overlay network's (Tailscale's) own address: the first IPv4 address in 100.64.0.0/10 of an
// interface named "tailscale…" that is up and running. An address in that block on any other
// interface is carrier-grade NAT, not the overlay, and serving on it would open the machine to
// that network.
std::optional<QString> overlayAddressAmong(const QList<NetInterface>& interfaces);

struct NetPath {
    bool satisfied = false;
    QStringList interfaces; // up, running, not loopback
    bool operator==(const NetPath&) const = default;
};

class NetInfo : public QObject {
    Q_OBJECT
public:
    virtual QStringList interfaceAddresses() const = 0;
    virtual NetPath path() const = 0;
    // This machine's address on the overlay network, none when it is not on one.
    virtual std::optional<QString> overlayAddress() const { return std::nullopt; }
    // Starts reporting changes through pathChanged (a poll where the system cannot tell).
    virtual void startWatching() = 0;
signals:
    void pathChanged(const platform::NetPath& path);
};

} // namespace platform
