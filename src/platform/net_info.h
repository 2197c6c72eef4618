#pragma once
// The machine's network: its interface addresses, and whether a path out is there.
#include <QObject>
#include <QStringList>

namespace platform {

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
    // Starts reporting changes through pathChanged (a poll where the system cannot tell).
    virtual void startWatching() = 0;
signals:
    void pathChanged(const platform::NetPath& path);
};

} // namespace platform
