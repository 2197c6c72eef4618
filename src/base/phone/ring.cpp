/*
 * Sends a ring as a chain of pushes, one phone after another, and keeps it pending until it is
 * answered, declined or forgotten. call fills a Round, next pushes to one phone and goes on from
 * the reply, and finish files the result in pending_ and starts two timers. answered and declined
 * both remove the entry through take, so a ring ends once, and then the other phones it reached
 * get a cancel. status_ follows along with a line on how the latest step went.
 */
#include "base/phone/ring.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "base/phone/apns.h"
#include "base/phone/pippet.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "platform/desktop.h"
#include "platform/later.h"
#include "platform/os_info.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

namespace {

// A device stored without an environment is taken to use the production one.
QString environmentOf(const PippetDevice& d) { return d.voip_env.value_or(QStringLiteral("production")); }

} // namespace

// One ring on its way: the phones still to push to, and what the pushes came to.
struct Ring::Round {
    QString id;
    QString reason;
    QJsonObject payload;
    QList<PippetDevice> phones;
    // Index of the next phone; it moves on before the push goes out, so a failed phone is not
    // tried again in this round.
    qsizetype at = 0;
    // Device ids of the phones whose push was accepted; these become the ring's devices.
    QStringList rung;
    QStringList failures;
    std::function<void(std::optional<QString>)> done;
};

// The optional parts get defaults here, so the rest of the class calls them unchecked. apns and
// pippet have no default and are used without a check: the caller must set both, and they must
// outlive the Ring.
Ring::Ring(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.marloName)
        deps_.marloName = [] { return QStringLiteral("Marlo"); };
    if (!deps_.hostName)
        deps_.hostName = [] { return QString(); };
    if (!deps_.log)
        deps_.log = [](const QString&) {};
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

Ring& Ring::shared()
{
    static Ring* instance = wired::make<Ring*>("Ring");
    return *instance;
}

QList<PippetDevice> Ring::phones() const
{
    QList<PippetDevice> out;
    for (const PippetDevice& d : deps_.pippet->devices())
        if (d.voip)
            out << d;
    return out;
}

std::optional<QStringList> Ring::pendingDevices(const QString& ring) const
{
    const auto it = pending_.constFind(ring);
    if (it == pending_.constEnd())
        return std::nullopt;
    return it->devices;
}

QJsonObject Ring::payload(const QString& kind, const QString& ring) const
{
    const QString host = deps_.hostName();
    return {{QStringLiteral("t"), kind},
            {QStringLiteral("call"), ring},
            {QStringLiteral("from"), deps_.marloName()},
            {QStringLiteral("mac"), host.isEmpty() ? QStringLiteral("Mac") : host}};
}

void Ring::setStatus(const QString& s)
{
    status_ = s;
    emit statusChanged();
}

void Ring::call(const QString& reason, std::function<void(std::optional<QString>)> done)
{
    if (!done)
        done = [](std::optional<QString>) {};
    if (!deps_.apns->keyFile()) {
        setStatus(deps_.apns->missingKeyText());
        deps_.log(QStringLiteral("ring: no APNs key"));
        // Put off to a later turn so that done does not run before call has returned.
        platform::later([done] { done(std::nullopt); });
        return;
    }
    auto round = std::make_shared<Round>();
    // The list is fixed here: a phone that gets its token while the pushes are going out is not
    // part of this ring.
    round->phones = phones();
    if (round->phones.isEmpty()) {
        setStatus(QStringLiteral("No iPhone can be rung yet: open Pippet once so it sends its push token."));
        platform::later([done] { done(std::nullopt); });
        return;
    }
    round->id = deps_.pippet->hex(16);
    round->reason = reason;
    round->payload = payload(QStringLiteral("call"), round->id);
    round->done = std::move(done);
    next(round);
}

// One push is out at a time. The callback holds the shared Round, which keeps it alive between
// replies, and the step past the last phone leads to finish exactly once.
void Ring::next(std::shared_ptr<Round> round)
{
    if (round->at >= round->phones.size()) {
        finish(round);
        return;
    }
    // phones() let through only devices with a token, so voip can be dereferenced. The copy keeps
    // the token that was used, for comparing it when the reply comes.
    const PippetDevice phone = round->phones[round->at++];
    deps_.apns->send(round->payload, *phone.voip, environmentOf(phone), this, [this, round, phone](APNs::Answer a) {
        if (a.ok) {
            round->rung << phone.device_id;
        } else {
            round->failures << phone.device_name + QStringLiteral(": ") + a.reason.value_or(QStringLiteral("?"));
            // A dead token never works again: the next ring skips this phone. A token the phone
            // sent while the push was out is its new one and stays.
            if (a.dead && stillHolds(phone.device_id, *phone.voip))
                deps_.pippet->setPush(std::nullopt, std::nullopt, phone.device_id);
        }
        next(round);
    });
}

bool Ring::stillHolds(const QString& deviceId, const QString& token) const
{
    // The devices are read afresh: one removed meanwhile, or holding another token or none, gives
    // false, and its stored push data is left alone.
    const auto& all = deps_.pippet->devices();
    return std::any_of(all.begin(), all.end(),
                       [&](const PippetDevice& d) { return d.device_id == deviceId && d.voip == token; });
}

void Ring::finish(std::shared_ptr<Round> round)
{
    // With three phones and one refusal this reads "ring: 2 rung, 1 failed (name: reason)", and
    // the status becomes "Ringing 2 iPhones…".
    QString line = QStringLiteral("ring: %1 rung, %2 failed").arg(round->rung.size()).arg(round->failures.size());
    if (!round->failures.isEmpty())
        line += QStringLiteral(" (") + round->failures.join(QStringLiteral("; ")) + u')';
    deps_.log(line);
    // When no push was accepted nothing becomes pending, so no timer is needed and done gets none.
    if (round->rung.isEmpty()) {
        setStatus(QStringLiteral("Couldn't ring: ") + round->failures.join(QStringLiteral("; ")));
        round->done(std::nullopt);
        return;
    }
    // Only the phones whose push was accepted are stored, so take refuses an answer from one that
    // failed.
    pending_.insert(round->id, Pending{round->reason, round->rung, deps_.clock->now()});
    const QString ringing
        = QStringLiteral("Ringing ")
          + (round->rung.size() == 1 ? QStringLiteral("your iPhone")
                                     : QString::number(round->rung.size()) + QStringLiteral(" iPhones"))
          + QChar(0x2026);
    setStatus(ringing);
    // The timers may fire after the Ring is gone; the guarded pointer turns null then and the
    // callbacks do nothing.
    const QPointer<Ring> self(this);
    // The ring ends on the phone whether or not it says so: the line says so too, unless a
    // newer ring or an answer has spoken since.
    deps_.scheduler->after(ringMs, [self, id = round->id, ringing] {
        if (self && self->pending_.contains(id) && self->status_ == ringing)
            self->setStatus(QStringLiteral("No answer."));
    });
    // From here on a late answer finds no ring. Removing an id that was already taken changes
    // nothing.
    deps_.scheduler->after(forgetMs, [self, id = round->id] {
        if (self)
            self->pending_.remove(id);
    });
    // Called last, so that the callback already finds the ring in pendingDevices.
    round->done(round->id);
}

std::optional<Ring::Pending> Ring::take(const QString& ring, const QString& deviceId)
{
    const auto it = pending_.find(ring);
    // Only a phone this ring went to may end it.
    if (it == pending_.end() || !it->devices.contains(deviceId))
        return std::nullopt;
    // Copied before the erase, which would leave the iterator pointing at nothing.
    Pending p = *it;
    pending_.erase(it);
    return p;
}

std::optional<QString> Ring::answered(const QString& ring, const QString& deviceId)
{
    const auto p = take(ring, deviceId);
    if (!p)
        return std::nullopt;
    deps_.log(QStringLiteral("ring: answered after %1s").arg(p->at.secsTo(deps_.clock->now())));
    setStatus(QStringLiteral("Answered."));
    // With a single phone rung the list is empty and no cancel goes out.
    QStringList others = p->devices;
    others.removeAll(deviceId);
    if (!others.isEmpty())
        cancel(ring, others);
    return p->reason;
}

void Ring::declined(const QString& ring, const QString& deviceId, const QString& why)
{
    const auto p = take(ring, deviceId);
    if (!p)
        return;
    deps_.log(QStringLiteral("ring: ") + why);
    // Any word other than "missed" shows as declined; the word itself goes on to the log and the
    // signal unchanged.
    setStatus(why == QLatin1String("missed") ? QStringLiteral("No answer.") : QStringLiteral("Declined."));
    QStringList others = p->devices;
    others.removeAll(deviceId);
    if (!others.isEmpty())
        cancel(ring, others);
    emit ringDeclined(p->reason, why);
}

void Ring::cancel(const QString& ring, const QStringList& devices)
{
    // The answers are not looked at: a cancel that fails only leaves a phone ringing a while.
    auto targets = std::make_shared<QList<PippetDevice>>();
    // The tokens are looked up now rather than kept from the ring, so a phone that has changed its
    // token is reached by the new one, and one without a token is left out.
    for (const PippetDevice& d : deps_.pippet->devices())
        if (devices.contains(d.device_id) && d.voip)
            *targets << d;
    cancelNext(targets, payload(QStringLiteral("cancel"), ring), 0);
}

// Works like next: each reply starts the following push, and the shared list lives as long as a
// callback holds it.
void Ring::cancelNext(std::shared_ptr<QList<PippetDevice>> targets, const QJsonObject& body, qsizetype i)
{
    if (i >= targets->size())
        return;
    const PippetDevice& d = (*targets)[i];
    deps_.apns->send(body, *d.voip, environmentOf(d), this,
                     [this, targets, body, i](APNs::Answer) { cancelNext(targets, body, i + 1); });
}
