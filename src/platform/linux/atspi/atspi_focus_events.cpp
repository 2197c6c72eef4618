/*
 * Keeps, per bus connection, the path of the object that last took the focus. The follower is
 * built on the calling thread, handed to the main thread, connected to both signals and only then
 * registered, so that no event sent after registering finds it deaf. From there the slots write
 * the table on the main thread while callers on other threads read it, with one lock over the
 * table and the counter.
 */
#include "platform/linux/atspi/atspi_focus_events.h"

#include "platform/linux/atspi/atspi_values.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QMutexLocker>
#include <QThread>

namespace platform::lnx {

void AtspiFocusEvents::Deleter::operator()(AtspiFocusEvents* events) const
{
    // It lives on the main thread, which may be taking one of its events now.
    if (QThread::currentThread() == events->thread())
        delete events;
    else
        events->deleteLater();
}

AtspiFocusEvents::Held AtspiFocusEvents::follow(QDBusConnection connection)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !connection.isConnected())
        return {};
    Held events(new AtspiFocusEvents);
    // Moved before the signals are connected, so the slots run on the main thread whichever thread
    // asked to follow.
    events->moveToThread(app->thread());
    const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
    const QString focus = QStringLiteral("org.a11y.atspi.Event.Focus");
    // The empty service and path match every sender. Each early return from here on lets the
    // half-made follower go through its Deleter.
    if (!connection.connect(QString(), QString(), object, QStringLiteral("StateChanged"), events.get(),
                            SLOT(stateChanged(QDBusMessage)))
        || !connection.connect(QString(), QString(), focus, QStringLiteral("Focus"), events.get(),
                               SLOT(focused(QDBusMessage))))
        return {};
    // The registry tells the apps, which send these from then on; it forgets them when this
    // connection closes.
    for (const char* event : {"object:state-changed:focused", "focus:"}) {
        QDBusMessage m = QDBusMessage::createMethodCall(atspi::registryName, QStringLiteral("/org/a11y/atspi/registry"),
                                                        QStringLiteral("org.a11y.atspi.Registry"),
                                                        QStringLiteral("RegisterEvent"));
        m << QString::fromLatin1(event);
        const QDBusMessage reply = connection.call(m, QDBus::Block, atspi::registryTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qInfo("platform: accessibility: the registry took no focus events (%s); the focus is looked for in "
                  "each app's tree",
                  qPrintable(reply.errorMessage()));
            return {};
        }
    }
    return events;
}

std::optional<QString> AtspiFocusEvents::focusedPath(const QString& bus) const
{
    QMutexLocker locker(&lock_);
    if (const auto it = paths_.constFind(bus); it != paths_.constEnd())
        return it.value();
    return std::nullopt;
}

quint64 AtspiFocusEvents::heard() const
{
    QMutexLocker locker(&lock_);
    return heard_;
}

void AtspiFocusEvents::found(const QString& bus, const QString& path)
{
    // The counter stays as it is: it counts what came over the bus, not what was read from a tree.
    QMutexLocker locker(&lock_);
    paths_.insert(bus, path);
}

void AtspiFocusEvents::stateChanged(const QDBusMessage& message)
{
    // (detail, detail1, detail2, any data, properties): "focused", then 1 taken or 0 lost.
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != QLatin1String("focused"))
        return;
    QMutexLocker locker(&lock_);
    // Losses count too, so a changed count means some focus event came, not that an object gained
    // the focus.
    ++heard_;
    // A loss removes the entry only when it names the kept object. If an app sends 1 for object 5
    // and then 0 for object 3, object 5 stays.
    if (args.at(1).toInt() != 0)
        paths_.insert(message.service(), message.path());
    else if (paths_.value(message.service()) == message.path())
        paths_.remove(message.service());
}

void AtspiFocusEvents::focused(const QDBusMessage& message)
{
    QMutexLocker locker(&lock_);
    ++heard_;
    paths_.insert(message.service(), message.path());
}

} // namespace platform::lnx
