#pragma once
// One call to a desktop portal that answers later: the call gives a request object and the
// answer comes as its Response signal, perhaps after the user approved something in a dialog.
// The signal is listened for before the call is made, so a fast answer is not missed, and a
// portal that never answers ends the request with an error after its time limit.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QTimer;

namespace platform::lnx {

class PortalRequest final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";

    // What came back: the portal's response code (0 done, 1 the user cancelled, 2 another end)
    // and its results; `error` names what went wrong before any response (no portal, no bus,
    // no answer in time), with the response code 2.
    struct Answer {
        uint response = 2;
        QVariantMap results;
        QString error;
        bool ok() const { return response == 0 && error.isEmpty(); }
    };
    using Done = std::function<void(const Answer&)>;

    // Calls `method` of the portal's `interface` on `bus` with `arguments` and the options map
    // (whose handle token is set here) after them; `done` runs once, on this thread's event loop.
    static void ask(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
                    QVariantMap options, int timeoutMs, Done done);
    // The version of a portal interface, later; 0 when it is not offered.
    static void version(QDBusConnection bus, const QString& interface, int timeoutMs, std::function<void(uint)> done);
    // The portal's words for a response code that is not 0.
    static QString why(const Answer& answer);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, Done done);
    void listen(const QString& handle);
    void finish(const Answer& answer);

    QDBusConnection bus_;
    Done done_;
    QString handle_;
    QTimer* timer_ = nullptr;
};

} // namespace platform::lnx
