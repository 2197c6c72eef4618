#include "platform/linux/portals/portal_screenshot.h"

#include "platform/linux/portals/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform::lnx::PortalScreenshot {

namespace {
constexpr int kwinProbeMs = 2000;

void askPortal(QDBusConnection bus, bool kde, Done done);
} // namespace

void take(QDBusConnection bus, Done done)
{
    if (!bus.isConnected())
        return askPortal(bus, false, std::move(done));
    // KDE's portal has its pictures taken by KWin's screenshot effect, which runs only under
    // OpenGL compositing (not KWin's software painter, as in a VM without 3D): without it the
    // portal answers "cancelled" as if the user had, so that is told before asking.
    QDBusMessage probe = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(probe, kwinProbeMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [bus, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        if (reply.isError() && reply.error().type() == QDBusError::UnknownObject)
            return done({},
                        QStringLiteral("KDE's compositor takes no screen pictures here (its screenshot effect is not "
                                       "running; it needs OpenGL compositing): choose OpenGL in System Settings › "
                                       "Display and Monitor › Compositor, and in a virtual machine switch its 3D "
                                       "acceleration on"));
        askPortal(bus, !reply.isError(), done);
    });
}

namespace {
// Whether the portal's permission store keeps a "no" for screenshots by unsandboxed apps (ours).
void whenDenied(QDBusConnection bus, std::function<void(bool)> then)
{
    QDBusMessage lookup = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                                                         QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                                         QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                                                         QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(lookup, kwinProbeMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [then](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        bool denied = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // a{sas}: each app id's answers; ours is the empty id.
            const QDBusArgument table = reply.arguments().first().value<QDBusArgument>();
            QMap<QString, QStringList> apps;
            table >> apps;
            denied = apps.value(QString()).contains(QStringLiteral("no"));
        }
        then(denied);
    });
}

QString deniedWords()
{
    return QStringLiteral("the desktop was told to deny this app screenshots, and keeps that answer: to allow them "
                          "again, run: gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
                          "--object-path /org/freedesktop/impl/portal/PermissionStore --method "
                          "org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot ''");
}

void askPortal(QDBusConnection bus, bool kde, Done done)
{
    const QString iface = QStringLiteral("org.freedesktop.portal.Screenshot");
    PortalRequest::ask(
        bus, iface, QStringLiteral("Screenshot"), {QString()},
        {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}}, timeoutMs,
        [bus, kde, done](const PortalRequest::Answer& a) {
            // KDE's portal keeps each picture in the user's Pictures folder before handing it
            // over, and answers "cancelled" where it cannot, with no dialog shown.
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            if (kde && a.response == 1 && !pictures.isEmpty() && !QFileInfo(pictures).isDir())
                return done({}, QStringLiteral("KDE's screenshot portal keeps each picture in the Pictures folder "
                                               "first, and there is none (%1): make that folder")
                                    .arg(pictures));
            // The portal asks the person once whether we may (GNOME's shell in a dialog where Deny
            // has the focus) and keeps a Deny for good, ending every later request at once as it
            // ends other failures: its permission store tells the Deny apart.
            if (!kde && !a.ok() && a.error.isEmpty())
                return whenDenied(bus, [a, done](bool denied) {
                    if (denied)
                        return done({}, deniedWords());
                    done({}, QStringLiteral("the desktop's screenshot portal gave no picture (%1)")
                                 .arg(PortalRequest::why(a)));
                });
            if (!a.ok())
                return done(
                    {},
                    QStringLiteral("the desktop's screenshot portal gave no picture (%1)").arg(PortalRequest::why(a)));
            const QUrl uri(a.results.value(QStringLiteral("uri")).toString());
            const QString file = uri.isLocalFile() ? uri.toLocalFile() : QString();
            QImage picture(file);
            // The desktop wrote it for us alone; it is not the user's to keep.
            if (!file.isEmpty())
                QFile::remove(file);
            if (picture.isNull())
                return done({}, QStringLiteral("the desktop's screenshot portal wrote no picture we "
                                               "could read (%1)")
                                    .arg(uri.toString()));
            done(picture, {});
        });
}
} // namespace

} // namespace platform::lnx::PortalScreenshot
