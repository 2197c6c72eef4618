/*
 * Keeps a short-lived pairing code in a cloud record through a chain of asynchronous steps:
 * account check, zone save, route lookup, record save. start() decides whether publishing may run
 * and sets the periodic timer; the timer, a wake, a spent code and the retry after a failure then
 * all end in publish(), which asks the switches again for itself. code_ is the state they share:
 * publish() makes or renews it, used() and withdraw() clear it, and a chain under way stops when
 * its routes arrive and the code is gone. Replies can come after the object is destroyed, so the
 * callbacks hold a QPointer and test it first.
 */
#include "base/phone/icloud_pair.h"

#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/foundation/strict_json.h"
#include "base/foundation/wired.h"
#include "base/phone/broker.h"
#include "base/phone/phone_settings.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "platform/desktop.h"
#include "platform/os_info.h"
#include "platform/power.h"
#include "platform/records.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QUuid>

namespace {

const QString kEntitlement = QStringLiteral("com.apple.developer.icloud-container-identifiers");

} // namespace

ICloudPair::ICloudPair(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // The members given no default here (records, defaults, routes and hex) must come from the
    // caller: the code below uses them without a test, and calling an empty std::function throws.
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.editionAllows)
        deps_.editionAllows = [] { return true; };
    if (!deps_.phoneOn)
        deps_.phoneOn = [] { return true; };
    if (!deps_.pushPolicy)
        deps_.pushPolicy = [] {};
    if (!deps_.hostName)
        deps_.hostName = [] { return QString(); };
    if (!deps_.log)
        deps_.log = [](const QString&) {};
}

QString ICloudPair::containerID(Flavor flavor)
{
    return flavor == Flavor::lumora ? QStringLiteral("iCloud.com.ferngate.pippet")
                                    : QStringLiteral("iCloud.com.corvane.pippet");
}

bool ICloudPair::available() const
{
    if (!deps_.entitlements)
        return false;
    const QJsonValue ids = deps_.entitlements->value(kEntitlement);
    if (!ids.isArray())
        return false;
    // One entry that isn't a string refuses the whole list, so an array holding the right
    // container and a number still counts as unavailable.
    const QJsonArray list = ids.toArray();
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); }))
        return false;
    return list.contains(containerID(deps_.flavor));
}

QString ICloudPair::unavailableText() const
{
    // Where no entitlement can be read at all there is no cloud store to ask for.
    return deps_.entitlements ? QStringLiteral("Needs the iCloud capability (a release build with its profile)")
                              : QStringLiteral("Pairing through iCloud isn't available on Linux.");
}

bool ICloudPair::enabled() const { return phone_settings::icloudPair.get(*deps_.defaults); }

void ICloudPair::setEnabled(bool on)
{
    // Stored before start() runs, because start() reads the switch back through enabled() to
    // choose between arming and withdrawing.
    phone_settings::icloudPair.set(*deps_.defaults, on);
    start();
}

QString ICloudPair::recordName()
{
    // The stored name is what lets each publish write to the same record; a new name each time
    // would leave older records, with their codes, beside it.
    if (const auto stored = phone_settings::icloudRecord.stored(*deps_.defaults))
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    phone_settings::icloudRecord.set(*deps_.defaults, made);
    return made;
}

void ICloudPair::setStatus(const QString& s)
{
    status_ = s;
    emit changed();
}

void ICloudPair::withdraw()
{
    // The code is cleared before pushPolicy() is called, so anything that reads code() from there
    // finds none. Without a code there is nothing to take back and only the status changes.
    if (code_) {
        code_.reset();
        // The relay must stop admitting it too, not only the pairing route.
        deps_.pushPolicy();
    }
    setStatus(QStringLiteral("Off"));
}

void ICloudPair::start()
{
    if (!deps_.editionAllows())
        return;
    if (!available()) {
        setStatus(unavailableText());
        return;
    }
    if (!enabled() || !deps_.phoneOn()) {
        withdraw();
        return;
    }
    const QPointer<ICloudPair> self(this);
    deps_.scheduler->after(0, [self] {
        if (self)
            self->publish();
    });
    // setEnabled() runs start() again, so the old timer goes first; otherwise each turn of the
    // switch would add one more periodic publisher.
    if (timer_)
        deps_.scheduler->cancel(timer_);
    timer_ = deps_.scheduler->every(periodMs, [self] {
        if (self)
            self->publish();
    });
    // Stays set once publishing has begun, even after withdraw(), which leaves the timer running
    // too. Neither publishes while the switch is off, since publish() returns early then.
    armed_ = true;
}

void ICloudPair::woke()
{
    if (armed_)
        publish();
}

void ICloudPair::used()
{
    // Cleared at once and not in the deferred publish, so code() offers nothing in between and a
    // publish still waiting for its routes gives up.
    code_.reset();
    const QPointer<ICloudPair> self(this);
    deps_.scheduler->after(0, [self] {
        if (self)
            self->publish();
    });
}

QMap<QString, QString> ICloudPair::fields(const QString& name, const QList<Pippet::Route>& routes,
                                          const Pippet::Code& code)
{
    // Each value of the record is text, so the routes travel as one JSON array inside a string,
    // with one object per route, and the expiry as decimal seconds since 1970.
    QJsonArray list;
    for (const Pippet::Route& r : routes) {
        QJsonObject o;
        for (auto it = r.begin(); it != r.end(); ++it)
            o.insert(it.key(), it.value());
        list.append(o);
    }
    return {{QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Mac") : name},
            {QStringLiteral("routes"), QString::fromUtf8(foundation::compactJson(list))},
            {QStringLiteral("code"), code.value},
            {QStringLiteral("codeExp"), QString::number(code.exp.toSecsSinceEpoch())},
            {QStringLiteral("protocol"), QStringLiteral("1")}};
}

void ICloudPair::publish()
{
    if (!available() || !enabled() || !deps_.phoneOn())
        return;
    // A code lasts 604,800 s, or 7 days. With a publish every 6 hours, the one at 6 days still
    // finds 86,400 s left and keeps it; the one at 6 days 6 hours finds 64,800 s and makes a new
    // one.
    const QDateTime now = deps_.clock->now();
    // A code with a day or more left stays; one closer to its end is replaced before a phone
    // could read it and find it gone.
    if (!code_ || code_->exp < now.addSecs(86'400))
        code_ = Pippet::Code{deps_.hex(16), now.addSecs(codeSeconds)};
    emit changed();
    // The relay knows the code before the phone can read it.
    deps_.pushPolicy();

    const QString container = containerID(deps_.flavor);
    const QPointer<ICloudPair> self(this);
    deps_.records->accountStatus(container, [self, container](platform::RecordReply account) {
        if (!self)
            return;
        // A failed reply without a status goes to failed() and is retried in five minutes. Any
        // other status than 1 is shown as not signed in and sets no retry: the next timer tick or
        // wake asks again.
        if (!account.ok && !account.status) {
            self->failed(account.error);
            return;
        }
        if (account.status != 1) {
            self->setStatus(QStringLiteral("This computer isn't signed in to iCloud"));
            return;
        }
        self->deps_.records->saveZone(container, zone, [self, container](platform::RecordReply saved) {
            if (!self)
                return;
            if (!saved.ok) {
                self->failed(saved.error);
                return;
            }
            self->deps_.routes(self, [self, container](QList<Pippet::Route> routes, std::optional<QString>) {
                if (!self)
                    return;
                // The code may have been spent meanwhile; the publish that spending started
                // carries the next one.
                if (!self->code_)
                    return;
                // Copied because code_ can be replaced or cleared while the save is under way; the
                // log line then still gives the expiry of the code that was saved.
                const Pippet::Code code = *self->code_;
                const qsizetype count = routes.size();
                self->deps_.records->saveRecord(
                    container, zone, recordType, self->recordName(), fields(self->deps_.hostName(), routes, code),
                    [self, code, count](platform::RecordReply record) {
                        if (!self)
                            return;
                        if (!record.ok) {
                            self->failed(record.error);
                            return;
                        }
                        self->setStatus(QStringLiteral("Your iPhone can pair through iCloud (same Apple ID)"));
                        self->deps_.log(QStringLiteral("icloud pair: record saved in iCloud (%1 route(s), code good "
                                                       "until %2)")
                                            .arg(count)
                                            .arg(QLocale().toString(code.exp.toLocalTime(), QLocale::ShortFormat)));
                    });
            });
        });
    });
}

void ICloudPair::failed(const QString& why)
{
    setStatus(QStringLiteral("Couldn't update iCloud: ") + why);
    deps_.log(QStringLiteral("icloud pair: not saved: ") + why + QStringLiteral(" (trying again in 5 min)"));
    // One retry waits at a time: a second failure moves it to five minutes from now instead of
    // adding another.
    if (retry_)
        deps_.scheduler->cancel(retry_);
    const QPointer<ICloudPair> self(this);
    retry_ = deps_.scheduler->after(retryMs, [self] {
        if (!self)
            return;
        // The handle is spent once the callback runs; zeroing it keeps a later failed() from
        // cancelling it.
        self->retry_ = 0;
        self->publish();
    });
}

ICloudPair& ICloudPair::shared()
{
    static ICloudPair* instance = wired::make<ICloudPair*>("ICloudPair");
    return *instance;
}
