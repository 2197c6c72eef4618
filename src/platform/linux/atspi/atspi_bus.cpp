/*
 * Finds the accessibility bus's address, gives each thread its own connection to it, and keeps a
 * reading of whether accessibility is switched on. A connection starts from the address, which
 * comes from the environment or is asked for over the thread's session connection; the thread's
 * table then says whether an open connection can be used again. `lock_` guards the kept address
 * and reading but is let go during the blocking calls, so a slow answer does not hold up threads
 * that only need a kept value.
 */
#include "platform/linux/atspi/atspi_bus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QVariant>

namespace platform::lnx {

namespace {

// Serials are not reused, unlike the memory address of a deleted bus object, so a new bus cannot
// pick up an older one's entry in a thread's table.
std::atomic<quint64> atspiBusSerials{0};

// A thread's connections, one per bus object and address. They are not let go when the thread
// ends: a pool thread may end while the application object is being torn down, when the bus
// manager must not be called; the process's exit closes them.
// Set once a thread's table is gone: at the process's exit the main thread's table goes before
// a bus held by a static, whose end must then leave it alone.
thread_local bool atspiThreadConnectionsGone = false;

struct AtspiThreadConnections {
    struct One {
        QString name;
        QString address;
    };
    QHash<quint64, One> byBus;
    // The flag is a plain bool without a destructor, so it can still be read after the table is
    // destroyed.
    ~AtspiThreadConnections() { atspiThreadConnectionsGone = true; }
};

thread_local AtspiThreadConnections atspiThreadConnections;

const QString a11yService = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");

} // namespace

AtspiBus::AtspiBus(QString sessionAddress) : sessionAddress_(std::move(sessionAddress)), serial_(++atspiBusSerials) {}

AtspiBus::~AtspiBus()
{
    QMutexLocker locker(&lock_);
    if (atspiThreadConnectionsGone)
        return; // the process is ending: its exit closes the connections
    // Other threads' connections end with their threads; this one's now.
    if (auto it = atspiThreadConnections.byBus.find(serial_); it != atspiThreadConnections.byBus.end()) {
        QDBusConnection::disconnectFromBus(it->name);
        atspiThreadConnections.byBus.erase(it);
    }
}

QDBusConnection AtspiBus::session()
{
    const QString address
        = sessionAddress_.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : sessionAddress_;
    // The name holds the serial and the thread, so a thread finds its session connection again by
    // name alone, without a table.
    const QString name
        = QStringLiteral("zephle-a11y-session-%1-%2").arg(serial_).arg(quintptr(QThread::currentThreadId()), 0, 16);
    QDBusConnection c(name);
    if (c.isConnected())
        return c;
    // A name still registered would give back the old, dead connection, so it is released before
    // connecting anew.
    QDBusConnection::disconnectFromBus(name);
    return QDBusConnection::connectToBus(address, name);
}

std::optional<QString> AtspiBus::address(QString* why)
{
    {
        QMutexLocker locker(&lock_);
        // Answered without checking that the bus is still there; `connection()` drops the address
        // when connecting to it fails.
        if (address_)
            return address_;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A miss noted at 10000 is answered from the note, with its reason, until 11999; at 12000
        // the bus is looked for again.
        if (missingSinceMs_ >= 0 && now - missingSinceMs_ < 2000) {
            if (why)
                *why = missingWhy_;
            return std::nullopt;
        }
    }
    QString found = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    QString reason;
    if (found.isEmpty()) {
        QDBusConnection s = session();
        if (!s.isConnected()) {
            reason = QStringLiteral("no session bus");
        } else {
            const QDBusMessage call = QDBusMessage::createMethodCall(
                a11yService, a11yPath, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            const QDBusMessage reply = s.call(call, QDBus::Block, lookupTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                found = reply.arguments().first().toString();
            else
                reason = QStringLiteral("org.a11y.Bus did not give its address: ") + reply.errorMessage();
        }
    }
    // The lock was free during the look-up, so two threads may both have asked; the last to get
    // here sets what is kept.
    QMutexLocker locker(&lock_);
    if (found.isEmpty()) {
        // `reason` is empty when the launcher did reply but with an empty address, hence the
        // general wording.
        missingWhy_ = reason.isEmpty() ? QStringLiteral("no accessibility bus") : reason;
        missingSinceMs_ = QDateTime::currentMSecsSinceEpoch();
        if (why)
            *why = missingWhy_;
        return std::nullopt;
    }
    address_ = found;
    missingSinceMs_ = -1;
    return address_;
}

std::optional<bool> AtspiBus::enabledRecently()
{
    {
        QMutexLocker locker(&lock_);
        if (enabledAtMs_ >= 0) {
            // `refreshing_` admits one worker at a time, however many callers find the reading
            // stale.
            if (QDateTime::currentMSecsSinceEpoch() - enabledAtMs_ > 1000 && !refreshing_) {
                refreshing_ = true;
                QThreadPool::globalInstance()->start([self = shared_from_this(), notes = enabledNotes_] {
                    const std::optional<bool> on = self->enabled();
                    QMutexLocker l(&self->lock_);
                    // If the count was 3 when the refresh began and a note made it 4, the worker's
                    // answer may predate the note and is dropped. `refreshing_` is cleared either
                    // way, or no later refresh could start.
                    if (notes == self->enabledNotes_) {
                        self->enabled_ = on;
                        self->enabledAtMs_ = QDateTime::currentMSecsSinceEpoch();
                    }
                    self->refreshing_ = false;
                });
            }
            return enabled_;
        }
    }
    // Reached on the first question and again after `forgetEnabled()`; the lock is free while this
    // caller waits for the reply.
    const std::optional<bool> on = enabled(lookupTimeoutMs);
    QMutexLocker locker(&lock_);
    enabled_ = on;
    enabledAtMs_ = QDateTime::currentMSecsSinceEpoch();
    return on;
}

void AtspiBus::noteEnabled(bool on)
{
    QMutexLocker locker(&lock_);
    enabled_ = on;
    enabledAtMs_ = QDateTime::currentMSecsSinceEpoch();
    ++enabledNotes_;
}

void AtspiBus::forgetEnabled()
{
    QMutexLocker locker(&lock_);
    // The stamp alone marks the reading as unusable; `enabled_` keeps its old value, which is not
    // answered while the stamp is negative.
    enabledAtMs_ = -1;
    ++enabledNotes_;
}

std::optional<bool> AtspiBus::enabled(int timeoutMs)
{
    QDBusConnection s = session();
    if (!s.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        a11yService, a11yPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = s.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

QDBusConnection AtspiBus::connection(QString* why)
{
    // With no address the caller gets a handle to a name that nothing here connects, so
    // `isConnected()` is false.
    const std::optional<QString> at = address(why);
    if (!at)
        return QDBusConnection(QStringLiteral("zephle-a11y-none"));
    // No lock is needed for the table, as each thread has its own. An entry is used again only if
    // its address is still the current one and the connection is open.
    auto it = atspiThreadConnections.byBus.find(serial_);
    if (it != atspiThreadConnections.byBus.end() && it->address == *at) {
        QDBusConnection c(it->name);
        if (c.isConnected())
            return c;
    }
    if (it != atspiThreadConnections.byBus.end())
        QDBusConnection::disconnectFromBus(it->name);
    // The generation makes each name new: with serial 2 on thread 7f10, a first connection ends in
    // 2-7f10-1 and a replacement gets a higher last number.
    const QString name = QStringLiteral("zephle-a11y-%1-%2-%3")
                             .arg(serial_)
                             .arg(quintptr(QThread::currentThreadId()), 0, 16)
                             .arg(++generation_);
    QDBusConnection c = QDBusConnection::connectToBus(*at, name);
    // Recorded even when connecting failed, so the next call finds the name, releases it and tries
    // again.
    atspiThreadConnections.byBus.insert(serial_, {name, *at});
    if (!c.isConnected()) {
        if (why)
            *why = QStringLiteral("the accessibility bus at %1 refused the connection: %2")
                       .arg(*at, c.lastError().message());
        // The address may be stale (the bus was restarted): look it up again next time.
        QMutexLocker locker(&lock_);
        address_.reset();
    }
    return c;
}

QString AtspiBus::switchOnCommand()
{
    return QStringLiteral("gsettings set org.gnome.desktop.interface toolkit-accessibility true");
}

} // namespace platform::lnx
