#pragma once
// The accessibility bus of this session: where it is (AT_SPI_BUS_ADDRESS, else org.a11y.Bus on
// the session bus), whether accessibility is switched on (org.a11y.Status IsEnabled), and one
// connection to it per thread, so a worker's blocking request never queues behind another
// thread's. Thread-safe.
#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace platform::lnx {

class AtspiBus : public std::enable_shared_from_this<AtspiBus> {
public:
    // `sessionAddress` empty: the session bus of DBUS_SESSION_BUS_ADDRESS at each look-up.
    explicit AtspiBus(QString sessionAddress = {});
    ~AtspiBus();
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    // The accessibility bus's address; none, with the reason, while there is none. A missing
    // bus is looked for again at most every two seconds.
    std::optional<QString> address(QString* why = nullptr);
    // Whether the session has accessibility switched on; none when the session bus or its
    // org.a11y.Bus cannot be asked.
    std::optional<bool> enabled(int timeoutMs = lookupTimeoutMs);
    // The same, a reading at most a second old: a stale one is read again on a worker and the
    // last one answered meanwhile; only the very first waits, at most a second (a slow first answer taken for
    // "off" showed the Welcome window at the start of a busy session). Made with
    // make_shared, since the worker keeps the bus.
    std::optional<bool> enabledRecently();
    // What a watch of the session was told (AtspiEnabledWatch): the kept reading is this value
    // now, or is to be read again at the next question.
    void noteEnabled(bool on);
    void forgetEnabled();
    // This thread's connection to the session bus (the one these readings come over); not
    // connected when there is none.
    QDBusConnection sessionConnection() { return session(); }
    // This thread's connection to the accessibility bus, made on first use; not connected
    // (with the reason) when there is no bus.
    QDBusConnection connection(QString* why = nullptr);

    // The one line a person types to switch accessibility on.
    static QString switchOnCommand();

    static constexpr int lookupTimeoutMs = 1000;

private:
    QDBusConnection session();
    const QString sessionAddress_;
    const quint64 serial_;
    QMutex lock_;
    std::optional<QString> address_;
    QString missingWhy_;
    qint64 missingSinceMs_ = -1;
    std::atomic<quint64> generation_{0};
    std::optional<bool> enabled_;
    qint64 enabledAtMs_ = -1;
    quint64 enabledNotes_ = 0; // a refresh begun before a note does not overwrite it
    bool refreshing_ = false;
};

} // namespace platform::lnx
