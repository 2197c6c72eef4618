// The watch of the session's accessibility switch, on a private session bus with at-spi2's own
// bus launcher: a switch is told at once, and the kept reading is the new one without waiting
// for it to age.
#include "platform/linux/atspi/atspi_enabled_watch.h"
#include "support/atspi_session.h"

#include <gtest/gtest.h>

using platform::lnx::AtspiEnabledWatch;

TEST(AtspiEnabledWatch, TellsEachSwitchAndTheKeptReadingFollows)
{
    atspitest::Buses buses;
    if (const auto why = buses.start())
        GTEST_SKIP() << qPrintable(*why);
    const auto& bus = buses.bus();
    ASSERT_EQ(bus->enabledRecently(), true);
    AtspiEnabledWatch watch(bus->sessionConnection(), bus);
    int told = 0;
    QObject::connect(&watch, &AtspiEnabledWatch::changed, [&told] { ++told; });
    QDBusConnection setter
        = QDBusConnection::connectToBus(buses.sessionAddress(), QStringLiteral("zephle-test-a11y-setter"));
    ASSERT_TRUE(setter.isConnected());
    for (const bool on : {false, true, false}) {
        const int before = told;
        QDBusMessage set
            = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
            << QVariant::fromValue(QDBusVariant(on));
        ASSERT_EQ(setter.call(set, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(x11test::waitFor([&] { return told > before; }, 10000)) << "switched " << on;
        EXPECT_EQ(bus->enabledRecently(), on) << "the reading kept is the new one";
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("zephle-test-a11y-setter"));
    buses.stop();
}
