#include "platform/linux/portals/portal_screenshot.h"

#include "platform/linux/portals/portal_request.h"
#include "platform/linux/session_type.h"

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
void askPortal(QDBusConnection bus, bool kde, Done done)
{
    const QString iface = QStringLiteral("org.freedesktop.portal.Screenshot");
    PortalRequest::ask(
        bus, iface, QStringLiteral("Screenshot"), {QString()},
        {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}}, timeoutMs,
        [kde, done](const PortalRequest::Answer& a) {
            // KDE's portal keeps each picture in the user's Pictures folder before handing it
            // over, and answers "cancelled" where it cannot, with no dialog shown.
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            if (kde && a.response == 1 && !pictures.isEmpty() && !QFileInfo(pictures).isDir())
                return done({}, QStringLiteral("KDE's screenshot portal keeps each picture in the Pictures folder "
                                               "first, and there is none (%1): make that folder")
                                    .arg(pictures));
            // GNOME asks the person once and keeps a Deny for good, answering every later
            // request "cancelled" at once.
            if (!kde && a.response == 1 && a.error.isEmpty() && SessionType::current().isGnome())
                return done({}, QStringLiteral("GNOME was told to deny this app screenshots, and keeps that answer: to "
                                               "allow them again, run: gdbus call --session --dest "
                                               "org.freedesktop.impl.portal.PermissionStore --object-path "
                                               "/org/freedesktop/impl/portal/PermissionStore --method "
                                               "org.freedesktop.impl.portal.PermissionStore.DeletePermission "
                                               "screenshot screenshot ''"));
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
