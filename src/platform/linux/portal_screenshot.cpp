/*
 * Has the desktop's screenshot portal take a picture and gives it to done as an image in memory.
 * The portal answers with the address of a file, which is read and then deleted; on failure done
 * gets an empty picture and the reason.
 */
#include "platform/linux/portal_screenshot.h"

#include "platform/linux/portal_request.h"

#include <QFile>
#include <QUrl>

namespace platform::lnx::PortalScreenshot {

void take(QDBusConnection bus, Done done)
{
    const QString iface = QStringLiteral("org.freedesktop.portal.Screenshot");
    PortalRequest::ask(
        bus, iface, QStringLiteral("Screenshot"), {QString()},
        {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}}, timeoutMs,
        [done](const PortalRequest::Answer& a) {
            if (!a.ok())
                return done(
                    {},
                    QStringLiteral("the desktop's screenshot portal gave no picture (%1)").arg(PortalRequest::why(a)));
            const QUrl uri(a.results.value(QStringLiteral("uri")).toString());
            // An address that is not a local file leaves the name empty: nothing is removed, and
            // the picture stays null and is reported below.
            const QString file = uri.isLocalFile() ? uri.toLocalFile() : QString();
            // Loads the pixels now, since the file is gone after the next step.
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

} // namespace platform::lnx::PortalScreenshot
