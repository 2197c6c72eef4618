// The overlay network's address is taken only from the overlay's own interface; a link that
// comes up is heard from the kernel's routing socket, not found by a poll.
#include "platform/net_info.h"
#include "platform/linux/linux_net_info.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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

// Links can be made only in a network namespace of the test's own: the test runs itself again
// inside one (unshare as an unprivileged user), where it alone sees the links it makes.
TEST(LinuxNetInfoWatch, ALinkComingUpIsHeardFromTheKernel)
{
    // The variable marks the inner run; without it the test would start itself again without end.
    if (qEnvironmentVariable("ZEPHLE_TEST_NETNS") != QLatin1String("1")) {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        ASSERT_FALSE(unshare.isEmpty()) << "util-linux's unshare";
        QProcess probe;
        // A harmless command is tried first, so a machine that forbids user namespaces skips the
        // test instead of failing it.
        probe.start(unshare, {"-rn", "true"});
        ASSERT_TRUE(probe.waitForFinished(20000));
        if (probe.exitCode() != 0)
            GTEST_SKIP() << "this machine gives no user namespaces: " << probe.readAllStandardError().constData();
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEPHLE_TEST_NETNS", "1");
        self.setProcessEnvironment(env);
        self.setProcessChannelMode(QProcess::MergedChannels);
        self.start(unshare, {"-rn", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=LinuxNetInfoWatch.ALinkComingUpIsHeardFromTheKernel"});
        ASSERT_TRUE(self.waitForFinished(60000));
        const QByteArray out = self.readAll();
        EXPECT_EQ(self.exitCode(), 0) << out.constData();
        // An exit code of 0 is not enough: gtest also returns it when the filter matches no test
        // or the test is skipped. A renamed test must be renamed in the filter too, or this check
        // fails.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        return;
    }
    platform::lnx::LinuxNetInfo net;
    ASSERT_FALSE(net.path().satisfied) << "a namespace of its own holds only its loopback";
    bool satisfied = false;
    QObject::connect(&net, &platform::NetInfo::pathChanged,
                     [&](const platform::NetPath& p) { satisfied = p.satisfied; });
    // The signal is connected and the watch started before any link exists, so the change cannot
    // slip by unheard.
    net.startWatching();
    const QString ip = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    ASSERT_FALSE(ip.isEmpty()) << "iproute2's ip";
    // A veth end has a carrier only while its peer is up as well, so the path becomes usable at
    // the third command and not at the second.
    for (const QStringList& args : {QStringList{"link", "add", "za", "type", "veth", "peer", "name", "zb"},
                                    QStringList{"link", "set", "za", "up"}, QStringList{"link", "set", "zb", "up"}}) {
        QProcess step;
        step.start(ip, args);
        ASSERT_TRUE(step.waitForFinished(20000));
        ASSERT_EQ(step.exitCode(), 0) << step.readAllStandardError().constData();
    }
    // Waiting this way runs the event loop, which the routing socket's notification needs in order
    // to be delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return satisfied; }, 20000));
    QStringList up = net.path().interfaces;
    // The order of the interfaces is not part of what is tested, so they are sorted before the
    // comparison.
    up.sort();
    EXPECT_EQ(up, (QStringList{"za", "zb"}));
}
