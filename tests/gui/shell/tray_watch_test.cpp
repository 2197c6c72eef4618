// The tray watch on a private session bus: a tray that comes after the start is noticed through
// the bus itself, with nothing polled meanwhile.
#include "gui/shell/tray_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

template <typename Pred> bool waitFor(Pred done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TEST(TrayWatch, ATrayThatComesLaterIsToldByTheBusWithoutAPoll)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "needs dbus-daemon (scripts/setup installs it)";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(waitFor([&] { return bus.waitForReadyRead(50) || bus.canReadLine(); }));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    // The tray counts as there when the watcher is on the bus and, where a host is asked for,
    // once a host registered with it (Qt's own test of a StatusNotifier tray).
    const struct {
        const char* how;
        bool needsHost;
    } cases[] = {{"the watcher takes its name", false}, {"a host registers with the watcher", true}};
    int n = 0;
    for (const auto& c : cases) {
        const QString watchName = QStringLiteral("zephle-test-tray-watch-%1").arg(n);
        const QString trayName = QStringLiteral("zephle-test-tray-%1").arg(n++);
        QDBusConnection listener = QDBusConnection::connectToBus(address, watchName);
        QDBusConnection tray = QDBusConnection::connectToBus(address, trayName);
        ASSERT_TRUE(listener.isConnected() && tray.isConnected()) << c.how;
        bool host = false;
        foundation::ManualClock clock;
        foundation::ManualScheduler scheduler(clock);
        TrayWatch::Deps deps;
        deps.available
            = [&] { return listener.interface()->isServiceRegistered(kWatcher).value() && (host || !c.needsHost); };
        deps.scheduler = &scheduler;
        deps.busConnection = watchName;
        TrayWatch watch(deps);
        int appeared = 0;
        QObject::connect(&watch, &TrayWatch::appeared, [&] { ++appeared; });
        watch.start();
        EXPECT_TRUE(watch.watching()) << c.how;
        EXPECT_FALSE(watch.polling()) << c.how;
        EXPECT_EQ(scheduler.pending(), 0u) << c.how;

        ASSERT_TRUE(tray.registerService(kWatcher)) << c.how;
        if (c.needsHost) {
            // Registered but hostless: no tray yet. The name's arrival is seen first.
            ASSERT_TRUE(waitFor([&] { return listener.interface()->isServiceRegistered(kWatcher).value(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(appeared, 0) << c.how;
            host = true;
            tray.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                                 QStringLiteral("StatusNotifierHostRegistered")));
        }
        ASSERT_TRUE(waitFor([&] { return appeared > 0; })) << c.how;
        EXPECT_EQ(appeared, 1) << c.how;
        EXPECT_FALSE(watch.watching()) << c.how;
        tray.unregisterService(kWatcher);
        QDBusConnection::disconnectFromBus(watchName);
        QDBusConnection::disconnectFromBus(trayName);
    }
    bus.terminate();
    bus.waitForFinished(5000);
}
