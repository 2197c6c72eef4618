#pragma once
// Rings the paired iPhones like an incoming phone call: a VoIP push to every phone that has a
// push token, then the ring is followed until a phone answers or declines, or 90 s pass. The
// reason text never travels in a push; the phone gets it when it answers (the call-start
// route). When one phone answers or declines, the others get a "cancel" push.
//
// A ring id is bound to the phones it rang: an answer or a decline from any other paired phone
// finds no ring, so one phone cannot take or end a ring meant for the others.
#include "base/phone/pippet_device.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class APNs;
class Pippet;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation

class Ring : public QObject {
    Q_OBJECT
public:
    struct Deps {
        APNs* apns = nullptr;
        Pippet* pippet = nullptr;
        std::function<QString()> marloName;
        std::function<QString()> hostName; // "Mac" when empty
        std::function<void(const QString&)> log;
        const foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
    };
    explicit Ring(Deps deps, QObject* parent = nullptr);
    // The running app's, as src/app/wiring/phone_wiring.cpp makes it on first use.
    static Ring& shared();

    static constexpr qint64 forgetMs = 90'000;
    // A phone gives up ringing within this; the status line stops saying it rings.
    static constexpr qint64 ringMs = 60'000;

    // Rings every phone of phones(); `done` gets the ring id when at least one push was
    // accepted. Runs once, on a later turn.
    void call(const QString& reason, std::function<void(std::optional<QString> ring)> done = {});
    // The reason of that ring when it is pending and was sent to that phone; it ends the ring.
    std::optional<QString> answered(const QString& ring, const QString& deviceId);
    // That phone declined the ring or let it pass ("missed"); it ends the ring.
    void declined(const QString& ring, const QString& deviceId, const QString& why);

    // The paired phones with a push token, in their stored order.
    QList<PippetDevice> phones() const;
    const QString& status() const { return status_; }
    // The phones a pending ring was sent to, none when it is not pending.
    std::optional<QStringList> pendingDevices(const QString& ring) const;

signals:
    void statusChanged();
    // After a decline, with the ring's reason and the why; nothing connects to it yet.
    void ringDeclined(const QString& reason, const QString& why);

private:
    struct Pending {
        QString reason;
        QStringList devices;
        QDateTime at;
    };
    struct Round;
    void next(std::shared_ptr<Round> round);
    void finish(std::shared_ptr<Round> round);
    void cancel(const QString& ring, const QStringList& devices);
    void cancelNext(std::shared_ptr<QList<PippetDevice>> targets, const QJsonObject& body, qsizetype i);
    QJsonObject payload(const QString& kind, const QString& ring) const;
    void setStatus(const QString& s);
    bool stillHolds(const QString& deviceId, const QString& token) const;
    std::optional<Pending> take(const QString& ring, const QString& deviceId);

    Deps deps_;
    QString status_;
    QHash<QString, Pending> pending_;
};
