#pragma once
// Interfaces from QNetworkInterface; the path is satisfied while some interface is up, running
// and not loopback, polled every 2 s once watching starts.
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

private:
    QTimer poll_;
    NetPath last_;
};

} // namespace platform::lnx
