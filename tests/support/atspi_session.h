#pragma once
// A real accessibility bus for the tests under X: a private session bus (dbus-daemon), at-spi2's
// bus launcher on it with accessibility switched on, the registry it activates, and chat apps
// of our own (tests/fixtures/atspi_peer) that expose their widgets there. The suite starts them
// and stops them; without the programs (scripts/setup installs them) the tests skip.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "support/x11_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <signal.h>

namespace platform {
// Accessibility answers in test failures: the error and the value by its type.
inline void PrintTo(const AxResult& r, std::ostream* os)
{
    *os << "{error " << r.error << ", ";
    std::visit(
        [os](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>)
                *os << '"' << v.toStdString() << '"';
            else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, qint64> || std::is_same_v<V, double>)
                *os << v;
            else if constexpr (std::is_same_v<V, AxPoint>)
                *os << "point " << v.x << "," << v.y;
            else if constexpr (std::is_same_v<V, AxSize>)
                *os << "size " << v.width << "x" << v.height;
            else if constexpr (std::is_same_v<V, AxElement>)
                *os << "element " << v.pid << "/" << v.node;
            else if constexpr (std::is_same_v<V, QList<AxElement>>)
                *os << v.size() << " elements";
            else
                *os << "none";
        },
        r.value);
    *os << "}";
}
} // namespace platform

namespace atspitest {

inline const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// The session bus and the accessibility bus; the peers started meanwhile inherit both.
class Buses {
public:
    std::optional<QString> start()
    {
        // A start that failed is not tried again half-way: every test of the suite skips with it.
        if (failed_)
            return failed_;
        failed_ = startOnce();
        return failed_;
    }
    std::optional<QString> startOnce()
    {
        if (launcher_)
            return std::nullopt;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !QFile::exists(launcherPath))
            return QStringLiteral("needs dbus-daemon and at-spi2-core (scripts/setup installs them)");
        session_ = std::make_unique<QProcess>();
        session_->start(daemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!x11test::waitFor([&] { return session_->canReadLine(); }, x11test::startMs))
            return QStringLiteral("the session bus did not start");
        const QString address = QString::fromUtf8(session_->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        return startAccessibility(address, launcherEnvironment());
    }
    // The launcher on a session bus started by someone else (a Wayland session's), in `env`;
    // it comes up with accessibility on and its registry answering, or the reason it did not.
    std::optional<QString> startAccessibility(const QString& sessionAddress, const QProcessEnvironment& env)
    {
        if (!QFile::exists(launcherPath))
            return QStringLiteral("needs at-spi2-core (scripts/setup installs it)");
        sessionAddress_ = sessionAddress;
        launcher_ = std::make_unique<QProcess>();
        launcher_->setProcessEnvironment(env);
        launcher_->start(launcherPath, {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
        bus_ = std::make_shared<platform::lnx::AtspiBus>(sessionAddress_);
        if (!x11test::waitFor([&] { return bus_->address().has_value(); }, x11test::startMs))
            return QStringLiteral("at-spi-bus-launcher gave no accessibility bus");
        a11yAddress_ = *bus_->address();
        // The registry comes up on the accessibility bus when first asked for.
        QDBusConnection c = bus_->connection();
        if (!x11test::waitFor(
                [&] {
                    const QDBusMessage m = QDBusMessage::createMethodCall(
                        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
                        QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
                    return c.call(m, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
                },
                x11test::startMs))
            return QStringLiteral("the accessibility registry did not answer");
        // Now and then a launcher started with the switch on still answers "off" at first
        // (seen under load): switch it on the way a desktop's setting does, then wait.
        if (!x11test::waitFor([&] { return bus_->enabled() == true; }, 2000)) {
            switchOn();
            if (!x11test::waitFor([&] { return bus_->enabled() == true; }, 10000))
                return QStringLiteral("the accessibility bus says accessibility is off");
        }
        return std::nullopt;
    }
    // The launcher follows the desktop's accessibility setting whenever its settings say it
    // changed, and over dconf a launcher started with accessibility on was seen answering "off"
    // from its start now and then (two suites in fourteen): with settings held in memory nothing
    // changes under it, so the switch on its command line holds.
    static QProcessEnvironment launcherEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        return env;
    }
    void switchOn() { setEnabled(true); }
    // The desktop's accessibility setting, as the launcher answers it to apps that ask.
    void setEnabled(bool on)
    {
        QDBusMessage set
            = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
            << QVariant::fromValue(QDBusVariant(on));
        QDBusConnection::connectToBus(sessionAddress_, QStringLiteral("zephle-test-a11y-switch"))
            .call(set, QDBus::Block, 2000);
    }
    void stop()
    {
        failed_.reset();
        bus_.reset();
        for (auto* p : {&launcher_, &session_})
            if (*p) {
                (*p)->terminate();
                if (!(*p)->waitForFinished(5000))
                    (*p)->kill();
                p->reset();
            }
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::shared_ptr<platform::lnx::AtspiBus>& bus() const { return bus_; }
    const QString& sessionAddress() const { return sessionAddress_; }

private:
    std::unique_ptr<QProcess> session_, launcher_;
    std::shared_ptr<platform::lnx::AtspiBus> bus_;
    QString sessionAddress_, a11yAddress_;
    std::optional<QString> failed_;
};

// A chat app of our own on the accessibility bus, reporting on its standard output.
struct ChatPeer : x11test::Peer {
    explicit ChatPeer(const QStringList& args, const QString& desktopId = {})
        : Peer(support::atspiPeer(), args, launchedAs(desktopId))
    {
    }
    ~ChatPeer() { resume(); }
    void stop() { ::kill(pid_t(pid()), SIGSTOP); }
    void resume() { ::kill(pid_t(pid()), SIGCONT); }

private:
    // Started the way a desktop starts an app, so the desktop knows it by this id.
    static QProcessEnvironment launchedAs(const QString& desktopId)
    {
        QProcessEnvironment env;
        if (!desktopId.isEmpty())
            env.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/" + desktopId + ".desktop");
        return env;
    }
};

// The "platform:" lines logged while it lives, from any thread.
class PlatformLines {
public:
    PlatformLines()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&PlatformLines::keep);
    }
    ~PlatformLines()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList lines()
    {
        QMutexLocker locker(&lock_);
        return lines_;
    }
    // How many lines hold `text`.
    qsizetype count(const QString& text) { return lines().filter(text).size(); }

private:
    static PlatformLines*& current()
    {
        static PlatformLines* c = nullptr;
        return c;
    }
    static void keep(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        if (PlatformLines* c = current(); c && line.startsWith(QLatin1String("platform:"))) {
            QMutexLocker locker(&c->lock_);
            c->lines_ << line;
        }
    }
    QtMessageHandler previous_ = nullptr;
    QMutex lock_;
    QStringList lines_;
};

// A suite against the real accessibility bus under X: each test skips with the reason when the
// display, the window manager or the buses cannot be had.
class Test : public x11test::Test {
protected:
    static inline Buses buses;

    void SetUp() override
    {
        x11test::Test::SetUp();
        if (IsSkipped())
            return;
        if (const std::optional<QString> skip = buses.start())
            GTEST_SKIP() << qPrintable(*skip);
    }
    static void TearDownTestSuite()
    {
        buses.stop();
        x11test::Test::TearDownTestSuite();
    }
    std::shared_ptr<platform::lnx::AtspiAccessibility> backend()
    {
        return std::make_shared<platform::lnx::AtspiAccessibility>(buses.bus());
    }
};

} // namespace atspitest
