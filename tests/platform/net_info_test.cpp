// The overlay network's address is taken only from the overlay's own interface.
#include "platform/net_info.h"

#include <gtest/gtest.h>

using platform::NetInterface;
using platform::overlayAddressAmong;

TEST(OverlayAddress, OnlyTheOverlaysOwnInterfaceCounts)
{
    const struct {
        const char* what;
        QList<NetInterface> interfaces;
        std::optional<QString> address;
    } cases[] = {
        {"the tailscale interface",
         {{"eth0", true, {"192.168.1.4"}}, {"tailscale0", true, {"100.101.102.103"}}},
         QString("100.101.102.103")},
        {"carrier-grade NAT on the wired interface", {{"eth0", true, {"100.70.1.2"}}}, std::nullopt},
        {"NAT first, the overlay after it",
         {{"wwan0", true, {"100.64.0.9"}}, {"tailscale0", true, {"100.99.0.1"}}},
         QString("100.99.0.1")},
        {"the overlay interface down", {{"tailscale0", false, {"100.99.0.1"}}}, std::nullopt},
        {"an address outside the block on it",
         {{"tailscale0", true, {"10.0.0.1", "100.128.0.1", "100.127.255.254"}}},
         QString("100.127.255.254")},
        {"no interfaces", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overlayAddressAmong(c.interfaces), c.address);
    }
}
