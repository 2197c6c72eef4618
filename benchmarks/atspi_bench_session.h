#pragma once
// A private session bus, at-spi2's launcher on it and the tests' chat app
// (tests/fixtures/atspi_peer, found beside the build's tests or at $ZEPHLE_ATSPI_PEER) with
// the given arguments, for the benchmarks that read a real app through AT-SPI.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <functional>
#include <memory>

namespace benchsupport {

inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The longest our GUI thread goes between turns of a 5 ms timer while it lives, kept in `longest`.
struct GapWatch {
    explicit GapWatch(qint64& out) : longest(out)
    {
        since.start();
        QObject::connect(&tick, &QTimer::timeout, [this] { this->longest = std::max(this->longest, since.restart()); });
        tick.start(5);
    }
    void stop()
    {
        longest = std::max(longest, since.elapsed());
        tick.stop();
    }
    qint64& longest;
    QElapsedTimer since;
    QTimer tick;
};

struct AtspiBench {
    QProcess session, launcher, peer;
    std::shared_ptr<platform::lnx::AtspiBus> bus;
    std::shared_ptr<platform::lnx::AtspiAccessibility> ax;
    QString problem;

    explicit AtspiBench(const QStringList& peerArgs)
    {
        session.start(QStandardPaths::findExecutable("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!spinUntil([&] { return session.canReadLine(); }, 5000)) {
            problem = "no session bus (dbus-daemon)";
            return;
        }
        const QString address = QString::fromUtf8(session.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // Settings in memory, as in the tests: the launcher's switch then stays as given.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GSETTINGS_BACKEND", "memory");
        launcher.setProcessEnvironment(env);
        launcher.start("/usr/libexec/at-spi-bus-launcher", {"--launch-immediately", "--a11y=1"});
        bus = std::make_shared<platform::lnx::AtspiBus>(address);
        if (!spinUntil([&] { return bus->address().has_value(); }, 8000)) {
            problem = "no accessibility bus (at-spi2-core)";
            return;
        }
        ax = std::make_shared<platform::lnx::AtspiAccessibility>(bus);
        const QString program = qEnvironmentVariable("ZEPHLE_ATSPI_PEER",
                                                     QCoreApplication::applicationDirPath() + "/../tests/atspi_peer");
        peer.start(program, peerArgs);
        const platform::AxElement app = ax->application(peer.processId());
        if (!spinUntil([&] { return ax->attribute(app, "AXFocusedWindow").ok(); }, 10000))
            problem = "the peer's window never showed on the accessibility bus";
    }
    ~AtspiBench()
    {
        for (QProcess* p : {&peer, &launcher, &session}) {
            // One never started has no id, and a signal to id 0 would go to our whole group.
            if (p->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(p->processId()), SIGCONT);
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
        }
    }
};

} // namespace benchsupport
