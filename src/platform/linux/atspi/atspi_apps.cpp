/*
 * Turns the accessibility registry's list of applications into a table from process id to name,
 * without those that report no window. One call fetches the list, then the calls about each
 * application are sent without waiting and their replies collected afterwards, so slow
 * applications overlap instead of adding up. The lock is held for the whole reading: a second
 * caller waits for it and can then share its result.
 */
#include "platform/linux/atspi/atspi_apps.h"

#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/atspi/atspi_values.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <chrono>
#include <vector>

namespace platform::lnx {

namespace {
// A steady clock, so setting the system time neither stretches nor cuts short the life of a
// reading.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

AtspiApps::AtspiApps(std::shared_ptr<AtspiBus> bus, int freshMs) : bus_(std::move(bus)), freshMs_(freshMs) {}

std::optional<QHash<qint64, QString>> AtspiApps::apps()
{
    QMutexLocker locker(&lock_);
    // A stamp of -1 means nothing was read yet. With the default of 1000 ms, a reading begun at
    // 5000 answers until 5999, and a question at 6000 asks the bus again.
    if (readAtMs_ >= 0 && nowMs() - readAtMs_ < freshMs_)
        return last_;
    // Stamped and cleared before the calls, so each early return below leaves "none" as the kept
    // answer: a registry that fails is not asked again until `freshMs_` has passed.
    readAtMs_ = nowMs();
    last_.reset();
    QDBusConnection c = bus_->connection();
    if (!c.isConnected())
        return last_;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const QString root = QStringLiteral("/org/a11y/atspi/accessible/root");
    const QDBusMessage apps = c.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"), root,
                                                                    accessible, QStringLiteral("GetChildren")),
                                     QDBus::Block, callTimeoutMs);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty())
        return last_;
    // The process and name of connections not seen before are asked all at once, and how many
    // windows each application has, which changes, of every one.
    QHash<qint64, QString> out;
    // Built afresh from the connections listed now and swapped in at the end; a failed reading
    // returns earlier and leaves `byBus_` as it was.
    QHash<QString, Known> known;
    struct Asked {
        QString bus;
        QDBusPendingCall pid, name;
    };
    std::vector<Asked> asked;
    std::vector<std::pair<QString, QDBusPendingCall>> windows;
    for (const AtspiRef& app : atspi::readRefs(apps.arguments().first())) {
        const QString& name = app.bus;
        QDBusMessage count = QDBusMessage::createMethodCall(
            name, root, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        count << accessible << QStringLiteral("ChildCount");
        windows.emplace_back(name, c.asyncCall(count, callTimeoutMs));
        if (const auto it = byBus_.constFind(name); it != byBus_.constEnd()) {
            known.insert(name, *it);
            continue;
        }
        QDBusMessage pid = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        pid << name;
        QDBusMessage title = QDBusMessage::createMethodCall(
            name, root, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        title << accessible << QStringLiteral("Name");
        asked.push_back({name, c.asyncCall(pid, callTimeoutMs), c.asyncCall(title, callTimeoutMs)});
    }
    for (Asked& a : asked) {
        // The order of waiting does not matter, since each call is already on its way with its own
        // timeout.
        a.pid.waitForFinished();
        a.name.waitForFinished();
        const QDBusMessage pid = a.pid.reply(), name = a.name.reply();
        // Without a process id the connection stays out of `known`: it is left out of this result
        // and asked again at the next reading.
        if (pid.type() != QDBusMessage::ReplyMessage || pid.arguments().isEmpty())
            continue;
        Known k{pid.arguments().first().toLongLong(), {}};
        if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
            k.name = name.arguments().first().value<QDBusVariant>().variant().toString();
        known.insert(a.bus, k);
    }
    // An application without a window is no app a person works in: GNOME's settings daemons
    // (gsd-media-keys and its kin) are on the bus too. One that does not say keeps its place.
    for (auto& [bus, count] : windows) {
        count.waitForFinished();
        const auto it = known.constFind(bus);
        if (it == known.constEnd())
            continue;
        const QDBusMessage r = count.reply();
        if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()
            && r.arguments().first().value<QDBusVariant>().variant().toInt() <= 0)
            continue;
        // Keyed by process, so where one process has several connections, the one listed last
        // gives the name.
        out.insert(it->pid, it->name);
    }
    // Connections gone leave with their applications.
    byBus_ = std::move(known);
    last_ = std::move(out);
    return last_;
}

} // namespace platform::lnx
