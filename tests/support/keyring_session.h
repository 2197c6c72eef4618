#pragma once
// A real desktop keyring for the tests: a private session bus that starts nothing by itself,
// and gnome-keyring's Secret Service on it, unlocked, its files under a folder of the test's.
// Whatever the tests start with environment() reaches that keyring and no other.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace keyringtest {

class Keyring {
public:
    ~Keyring() { stop(); }

    // Whether the programs are installed (scripts/setup installs them); without them the tests
    // that need a keyring skip, with them a keyring that does not come up fails them.
    static bool available()
    {
        for (const char* p : {"dbus-daemon", "gnome-keyring-daemon", "dbus-send", "secret-tool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                return false;
        return true;
    }

    // Why it could not start, or none once the Secret Service answers on the bus.
    std::optional<QString> start(const QString& folder)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        if (daemon.isEmpty() || keyring.isEmpty() || send.isEmpty())
            return QStringLiteral("needs dbus-daemon and gnome-keyring (scripts/setup installs them)");
        folder_ = folder;
        QDir().mkpath(folder + QStringLiteral("/run"));
        QFile::setPermissions(folder + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No service folders: a name nobody owns is never started behind the test's back.
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile c(config);
        if (!c.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus configuration");
        c.write("<busconfig><type>session</type><listen>unix:tmpdir=" + folder.toUtf8()
                + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        c.close();
        bus_ = std::make_unique<QProcess>();
        bus_->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        if (!bus_->waitForReadyRead(5000))
            return QStringLiteral("the session bus did not start");
        address_ = QString::fromUtf8(bus_->readLine()).trimmed();
        keyring_ = std::make_unique<QProcess>();
        keyring_->setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        keyring_->start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                  QStringLiteral("--components=secrets")});
        if (!keyring_->waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start");
        // The new login keyring's password, then end of input.
        keyring_->write("test-password");
        // Written now: nothing turns an event loop while this waits.
        keyring_->waitForBytesWritten(2000);
        keyring_->closeWriteChannel();
        for (int i = 0; i < 100; ++i) {
            QProcess ask;
            ask.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
            ask.start(send, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                             QStringLiteral("string:org.freedesktop.secrets")});
            if (ask.waitForFinished(2000) && ask.readAllStandardOutput().contains("boolean true"))
                return std::nullopt;
            QThread::msleep(50);
        }
        return QStringLiteral("the Secret Service did not come up on the bus: ")
               + QString::fromLocal8Bit(keyring_->readAllStandardError());
    }

    // Started under `folder`, with HOME in it too: the environment a launch reaching this keyring
    // gets, or none (the reason recorded as a test failure).
    std::optional<QProcessEnvironment> startFor(const QString& folder)
    {
        if (const std::optional<QString> why = start(folder + QStringLiteral("/keyring"))) {
            ADD_FAILURE() << why->toStdString();
            return std::nullopt;
        }
        QProcessEnvironment env = environment(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
        // These launches have the app's own environment, not the engine's.
        env.remove(QStringLiteral("ZEPHLE_HOME"));
        return env;
    }

    // `base` with this bus and this keyring's folders.
    QProcessEnvironment environment(QProcessEnvironment base) const
    {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        base.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/run"));
        base.insert(QStringLiteral("XDG_DATA_HOME"), folder_ + QStringLiteral("/share"));
        base.remove(QStringLiteral("DISPLAY"));
        return base;
    }
    const QString& address() const { return address_; }
    // Locks the login keyring, as after a log-in that did not unlock it. No prompter can start
    // on this bus, so the keyring cannot ask for its password: true once it is locked.
    bool lock() const
    {
        QProcess send;
        send.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                    QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
        return send.waitForFinished(10000) && send.exitCode() == 0
               && send.readAllStandardOutput().contains("/org/freedesktop/secrets/collection/login");
    }
    // Where the keyring keeps its files.
    QString files() const { return folder_ + QStringLiteral("/share/keyrings"); }

    void stop()
    {
        for (auto* p : {&keyring_, &bus_})
            if (*p) {
                (*p)->terminate();
                if (!(*p)->waitForFinished(5000))
                    (*p)->kill();
                (*p)->waitForFinished(2000);
                p->reset();
            }
    }

    // An environment whose bus is gone: no keyring is reachable from it.
    static QProcessEnvironment unreachable(QProcessEnvironment base, const QString& folder)
    {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                    QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus-here"));
        base.remove(QStringLiteral("DISPLAY"));
        return base;
    }

private:
    QString folder_, address_;
    std::unique_ptr<QProcess> bus_, keyring_;
};

} // namespace keyringtest
