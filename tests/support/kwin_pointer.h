#pragma once
// A person's mouse on KDE's test desktop (wayland_session.h): the RemoteDesktop portal's pointer,
// which KWin takes as real input, so a click lands on whatever surface KWin finds under the
// pointer (a Wayland client's or XWayland's), exactly as a person's would. The portal moves the
// pointer only by steps (it has no absolute motion without a screen cast), so each click first
// pushes the pointer into the screen's top-left corner, where KWin stops it, and steps from there.
#include "platform/linux/portals/portal_request.h"
#include "support/wayland_session.h"

#include <QDBusObjectPath>
#include <QPoint>

namespace kwintest {

class Pointer {
public:
    explicit Pointer(waylandtest::Session& s) : s_(s) {}

    // Moves the pointer to `at` (the desktop's own pixels) and presses and lets go of the left
    // button there; false, with the reason in `why`, when the portal will not.
    bool click(QPoint at, QString* why = nullptr) { return moveTo(at, why) && button(true, why) && button(false, why); }
    bool moveTo(QPoint at, QString* why = nullptr)
    {
        if (session_.isEmpty() && !start(why))
            return false;
        // Far past the corner: KWin keeps the pointer on the screen.
        return call(QStringLiteral("NotifyPointerMotion"), {-4000.0, -4000.0}, why)
               && call(QStringLiteral("NotifyPointerMotion"), {double(at.x()), double(at.y())}, why);
    }
    bool button(bool down, QString* why = nullptr)
    {
        if (session_.isEmpty() && !start(why))
            return false;
        constexpr int btnLeft = 0x110; // evdev's BTN_LEFT
        return call(QStringLiteral("NotifyPointerButton"), {btnLeft, uint(down ? 1 : 0)}, why);
    }

private:
    bool call(const QString& method, const QVariantList& args, QString* why)
    {
        QDBusMessage m
            = QDBusMessage::createMethodCall(platform::lnx::PortalRequest::service, platform::lnx::PortalRequest::path,
                                             QStringLiteral("org.freedesktop.portal.RemoteDesktop"), method);
        m << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
        for (const QVariant& a : args)
            m << a;
        const QDBusMessage r = s_.bus().call(m, QDBus::Block, 5000);
        if (r.type() == QDBusMessage::ErrorMessage) {
            if (why)
                *why = method + QStringLiteral(": ") + r.errorMessage();
            return false;
        }
        return true;
    }

    // A session of its own with the pointer alone.
    bool start(QString* why)
    {
        const std::optional<QString> session = s_.remoteDesktop(2, QStringLiteral("pointer"), why);
        if (session)
            session_ = *session;
        return session.has_value();
    }

    waylandtest::Session& s_;
    QString session_;
};

} // namespace kwintest
