/*
 * Holds logind's inhibitor locks as file descriptors under ids of our own, and passes on the end
 * of a sleep as didWake. A lock lasts from createAssertion() until release() closes its
 * descriptor, or until the destructor closes those still held.
 */
#include "platform/linux/logind_power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace platform::lnx {

namespace {
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

LogindPower::LogindPower()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

LogindPower::~LogindPower()
{
    for (int fd : std::as_const(fds_))
        ::close(fd);
}

quint32 LogindPower::createAssertion(const QString& type, const QString& name)
{
    // The one kind the app asks for: the user's idle sleep.
    const QString what
        = type == QLatin1String("PreventUserIdleSystemSleep") ? QStringLiteral("idle") : QStringLiteral("sleep");
    QDBusConnection bus = QDBusConnection::systemBus();
    QString why;
    if (bus.isConnected()) {
        QDBusMessage call
            = QDBusMessage::createMethodCall(loginService, loginPath, loginManager, QStringLiteral("Inhibit"));
        // Inhibit takes what, who, why and mode; the one name serves as both who and why.
        call << what << name << name << QStringLiteral("block");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
            if (fd.isValid()) {
                // The reply's object closes its own descriptor when it goes out of scope, so a
                // duplicate is kept to hold the lock.
                const int own = ::dup(fd.fileDescriptor());
                if (own >= 0) {
                    // Ids start at 1, which leaves 0 to mean that no lock was taken.
                    const quint32 id = next_++;
                    fds_.insert(id, own);
                    return id;
                }
            }
        }
        why = reply.errorMessage();
    } else {
        why = QStringLiteral("no system bus");
    }
    if (!told_.test_and_set())
        qInfo("platform: sleep prevention not available (%s; told 0)", qPrintable(why));
    return 0;
}

void LogindPower::release(quint32 id)
{
    // An id that is unknown, 0 or already released is ignored, so a descriptor number since reused
    // elsewhere is not closed by a second release.
    auto it = fds_.find(id);
    if (it == fds_.end())
        return;
    ::close(*it);
    fds_.erase(it);
}

void LogindPower::prepareForSleep(bool starting)
{
    if (!starting)
        emit didWake();
}

} // namespace platform::lnx
