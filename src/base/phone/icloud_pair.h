#pragma once
// The iCloud pairing record: one record in the user's private cloud database carrying this
// machine's name, the routes the phone can take to it and a pairing code of its own, good for
// seven days, so a phone on the same account pairs without the QR code. It is republished every
// six hours, on wake, after the code is spent, and five minutes after a failed publish.
//
// Turning the switch off takes the code back at once: the pairing route and the relay's tickets
// stop accepting it, though the record itself stays until a later publish overwrites it. The
// record follows the phone feature as the relay does (edition, organisation policy and the
// user's switch), so a policy that turns phones off takes the code back too.
#include "base/phone/pippet.h"
#include "base/shell/flavor.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class Defaults;
class RecordStore;
} // namespace platform

class ICloudPair : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::RecordStore* records = nullptr;
        platform::Defaults* defaults = nullptr;
        Flavor flavor;
        // The running build's entitlements; none where they cannot be read (Linux).
        std::optional<QJsonObject> entitlements;
        std::function<bool()> editionAllows; // the edition offers the phone feature
        std::function<bool()> phoneOn;       // and the policy and the user's switch leave it on
        // The relay learns the current tickets.
        std::function<void()> pushPolicy;
        std::function<void(QObject* context, Pippet::RoutesDone done)> routes;
        std::function<QString()> hostName; // "Mac" when empty
        std::function<QString(int bytes)> hex;
        std::function<void(const QString&)> log;
        const foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
    };
    explicit ICloudPair(Deps deps, QObject* parent = nullptr);
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static ICloudPair& shared();

    static constexpr qint64 periodMs = 21'600'000;
    static constexpr qint64 retryMs = 300'000;
    static constexpr qint64 codeSeconds = 604'800;
    static inline const QString zone = QStringLiteral("Pippet");
    static inline const QString recordType = QStringLiteral("HobbetMac");
    static QString containerID(Flavor flavor);

    // The build may publish at all: its entitlements name the container.
    bool available() const;
    // Why there is no record to publish, when not available.
    QString unavailableText() const;
    // The user's switch.
    bool enabled() const;
    // Turns the switch and starts again, whichever way it went.
    void setEnabled(bool on);
    // The record's one name, made and stored on first use.
    QString recordName();
    const QString& status() const { return status_; }
    const std::optional<Pippet::Code>& code() const { return code_; }

    // Arms the publisher, or, with the switch off, takes the code back.
    void start();
    void publish();
    // A phone paired with the code: it is never offered again, and a fresh one is published.
    void used();
    // The system woke: publish again, when armed.
    void woke();

    // The record's fields for a code and routes.
    static QMap<QString, QString> fields(const QString& name, const QList<Pippet::Route>& routes,
                                         const Pippet::Code& code);

signals:
    void changed();

private:
    void setStatus(const QString& s);
    void failed(const QString& why);
    void withdraw();

    Deps deps_;
    QString status_ = QStringLiteral("Off");
    std::optional<Pippet::Code> code_;
    quint64 timer_ = 0;
    bool armed_ = false;
    quint64 retry_ = 0;
};
