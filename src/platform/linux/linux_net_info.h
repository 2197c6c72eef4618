#pragma once
// Interfaces from QNetworkInterface; the path is satisfied while some interface is up, running
// and not loopback. Once watching starts, the kernel's routing socket tells of every link and
// address change, so nothing is polled; where that socket cannot be had, a poll every 2 s.
#include "platform/net_info.h"

#include <QTimer>

namespace platform::lnx {

class LinuxNetInfo final : public NetInfo {
    Q_OBJECT
public:
    QStringList interfaceAddresses() const override;
    NetPath path() const override;
    std::optional<QString> overlayAddress() const override;
    void startWatching() override;

    ~LinuxNetInfo() override;

private:
    void look();
    QTimer poll_;
    NetPath last_;
    int socket_ = -1;
};

} // namespace platform::lnx
