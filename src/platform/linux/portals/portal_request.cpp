/*
 * Carries one portal call from its method call to its Response signal, and reads the version of a
 * portal interface. ask() creates an object that owns itself: an error reply, the Response signal
 * and the timer all lead to finish(), where the first to arrive gives the answer and schedules the
 * deletion. A successful method reply ends nothing; it only confirms or corrects the path listened
 * on. version() needs no such object, as its answer is the method reply itself.
 */
#include "platform/linux/portals/portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#include <atomic>

namespace platform::lnx {

namespace {
const QString requestIface = QStringLiteral("org.freedesktop.portal.Request");

// Caps the wait for the method reply, apart from the wait for the response: with a timeoutMs of
// 120000 the call gets 15000 and the timer the full time, while with 5000 both get 5000.
constexpr int callLimitMs = 15'000;

QString nextToken()
{
    // Each request needs its own token, since the token names the object path it listens on; the
    // first is zephle1.
    static std::atomic_int counter = 0;
    return QStringLiteral("zephle%1").arg(++counter);
}
} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, Done done) : bus_(std::move(bus)), done_(std::move(done)) {}

void PortalRequest::ask(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
                        QVariantMap options, int timeoutMs, Done done)
{
    if (!bus.isConnected()) {
        // Put off to the event loop, so that done does not run before ask() has returned.
        QTimer::singleShot(0, [done] { done({2, {}, QStringLiteral("no session bus")}); });
        return;
    }
    auto* request = new PortalRequest(bus, std::move(done));
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The request's object is named after our connection and the token, so it can be listened
    // for before the call goes out.
    QString sender = bus.baseService().mid(1);
    // An object path allows no dots: the bus name :1.42, its colon already cut off, becomes 1_42,
    // and the path ends in request/1_42/zephle1.
    sender.replace(u'.', u'_');
    request->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    request->timer_ = new QTimer(request);
    request->timer_->setSingleShot(true);
    connect(request->timer_, &QTimer::timeout, request, [request, timeoutMs] {
        request->finish({2, {}, QStringLiteral("no answer in %1 s").arg(timeoutMs / 1000)});
    });
    request->timer_->start(timeoutMs);

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path), interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The call itself answers at once; only the response may wait for the user.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, std::min(timeoutMs, callLimitMs)), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const QDBusError e = reply.error();
            request->finish({2, {}, e.message().isEmpty() ? e.name() : e.message()});
            return;
        }
        // An older portal may name the request otherwise.
        if (const QString handle = reply.value().path(); handle != request->handle_)
            request->listen(handle);
    });
}

void PortalRequest::version(QDBusConnection bus, const QString& interface, int timeoutMs,
                            std::function<void(uint)> done)
{
    if (!bus.isConnected()) {
        QTimer::singleShot(0, [done] { done(0); });
        return;
    }
    QDBusMessage get
        = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error reply, a timeout included, also counts as version 0.
        done(reply.isError() ? 0 : reply.value().variant().toUInt());
    });
}

QString PortalRequest::why(const Answer& answer)
{
    if (!answer.error.isEmpty())
        return answer.error;
    return answer.response == 1 ? QStringLiteral("the user cancelled it") : QStringLiteral("the portal ended it");
}

void PortalRequest::listen(const QString& handle)
{
    // Only one path is listened on at a time, so a second call moves the subscription.
    if (!handle_.isEmpty())
        bus_.disconnect(QLatin1String(service), handle_, requestIface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    handle_ = handle;
    bus_.connect(QLatin1String(service), handle_, requestIface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) { finish({response, results, {}}); }

void PortalRequest::finish(const Answer& answer)
{
    if (!done_)
        return;
    bus_.disconnect(QLatin1String(service), handle_, requestIface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    // Emptying done_ before the callback marks the request as finished, so a late signal or
    // timeout returns at the check above.
    const Done done = std::exchange(done_, nullptr);
    // Deferred because finish() runs inside the object's own slot or a handler of its child timer
    // or watcher.
    deleteLater();
    done(answer);
}

} // namespace platform::lnx
